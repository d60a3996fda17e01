#!/usr/bin/env python3
"""How well the "time" reply agrees with a clock on this machine: getTime
under Wine (tovira-time-probe.exe, the Windows code as Tovira runs it), many
times over, against two local sources. What it measures is agreement with
the local source and what the exchange adds to it, not accuracy against true
time: both sources serve this machine's own clock.

1. SNTP: chronyd from Debian serving this machine's clock on loopback.
   chrony's clock is the Linux clock, and the reply's "sys" is the Linux
   clock read just before "mono", so t - sys is the error of the whole
   chain: the exchange, the tick counter's resolution, the delay arithmetic
   and the truncation to milliseconds.
2. The HTTPS Date fallback, the way a PC without SNTP gets its time: no SNTP
   source, and a local HTTPS server (tests/servers/https.py, the tests' own
   CA, which the prefix trusts) answering the check URL with a Date header of
   this machine's clock. A Date names a whole second, so this figure is
   bounded by half a second plus the trip, whatever the code does.

Prints the median and worst error and the round trips of each; judges
nothing.

    time_wine.py [CALLS]     CALLS SNTP calls (default 500); a tenth as many
                             HTTPS ones (at least 20)
"""
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests/e2e"))
import winebed  # noqa: E402
from timeprobe import probe  # noqa: E402  (also puts tests/servers on the path)

import chrony  # noqa: E402
import https  # noqa: E402

CALLS = int(sys.argv[1]) if len(sys.argv) > 1 else 500
# Apart from the tests' ports (chrony 11127, HTTPS 11443-11445), so that a
# test run elsewhere does not collide.
PORT = 11128
HTTPS_PORT = 11453


def report(title, lines):
    replies = [line["reply"] for line in lines]
    failed = sum(1 for r in replies if r["ok"] != 1)
    errors = [r["t"] - r["sys"] for r in replies if r["ok"] == 1]
    rtts = [r["rtt"] for r in replies if r["ok"] == 1]
    calls = [line["elapsed"] for line in lines]
    print(f"{title}, {len(replies)} calls, {failed} failed")
    if not errors:
        return
    absolute = [abs(e) for e in errors]
    print(f"  error |t - sys|   median {statistics.median(absolute):6.1f} ms   worst {max(absolute):6d} ms   "
          f"(signed: min {min(errors)} max {max(errors)})")
    print(f"  rtt               median {statistics.median(rtts):6.1f} ms   worst {max(rtts):6d} ms")
    print(f"  whole getTime     median {statistics.median(calls):6.1f} ms   worst {max(calls):6d} ms")


def main():
    https_calls = max(20, CALLS // 10)
    with winebed.Bed("bench-time") as bed:
        with chrony.Chrony(PORT):
            probe(bed, "gettime", "--ntp", f"127.0.0.1:{PORT}", "--count", "5")  # warm-up
            sntp = probe(bed, "gettime", "--ntp", f"127.0.0.1:{PORT}", "--count", str(CALLS), timeout=600)
        with https.HttpsServer(HTTPS_PORT) as web:
            web.route("/generate_204", status=204)
            url = f"https://localhost:{HTTPS_PORT}/generate_204"
            probe(bed, "gettime", "--http", url, "--count", "2")  # warm-up
            dated = probe(bed, "gettime", "--http", url, "--count", str(https_calls), timeout=600)
    report("time reply against chrony on loopback under Wine (agreement with the local chrony)", sntp)
    bad = [line["reply"].get("src") for line in dated if line["reply"]["ok"] == 1 and line["reply"].get("src") != "http"]
    if bad:
        print(f"  (the HTTPS figures below came from another source: {bad[:3]})")
    report("time reply from the HTTPS Date fallback under Wine (agreement with a local server's Date; "
           "a Date names a whole second)", dated)


if __name__ == "__main__":
    main()
