"""The source from afar end to end: the real page in Chromium behind the real
host (Tovira.exe under Wine with the stand-in runtime), the mosque's sheet
published as three tabs on a local HTTPS server, each behind a 307 from its
publish address (https://localhost:<port>/.../pub?gid=N&single=true&output=csv)
to a cache host of another name (https://127.0.0.1:<port>/cache/...), as
Google Sheets does. The bodies are the template's tabs (docs/template) with a
few values filled in.

The source is set as a person at the screen sets it: in the settings panel
(F2), "الإدارة عن بعد", the three addresses pasted and saved. The browser's
profile is kept in the host's user data folder as the runtime keeps it, so
the settings and what was taken survive a restart of Tovira.

"Within one poll": the host stores a change at its first check that sees it,
and the page takes what the host stored at its first question after that
(counted in the page's own "remotestate" messages, never timed)."""
import json
import re
import socket
import unittest

from chromium_view import ChromiumView
from standin import StandinBed, run_reply_scripts
from winebed import REPO, artifacts_dir, poll, PATIENCE_S

import timeprobe  # noqa: F401  (puts tests/servers on the path)
import https  # noqa: E402

TEMPLATE = REPO / "docs" / "template"
ARABIC_DIGITS = str.maketrans("٠١٢٣٤٥٦٧٨٩", "0123456789")
PUBLISHED = "/spreadsheets/d/e/2PACX-tovira-test/pub"
TABS = ["settings", "timetable", "announcements"]
MOSQUE = "مسجد النور — الحي القديم"
LESSON = "درس الفقه بعد صلاة العشاء"
RAIN = "صلاة الاستسقاء غدًا بعد الشروق"
WOMEN_ONLY = "درس في مصلى النساء بعد العصر"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def settings_tab(values):
    """The template's settings tab with the given keys' values filled in."""
    lines = (TEMPLATE / "settings.csv").read_text(encoding="utf-8").splitlines()
    out, seen = [], set()
    for line in lines:
        key, value, note = line.split(",", 2)
        if key in values:
            value = values[key]
            seen.add(key)
        out.append(f"{key},{value},{note}")
    assert seen == set(values), f"not in the template: {set(values) - seen}"
    return ("\r\n".join(out) + "\r\n").encode()


def announcements_tab(first, header="text,from,to,roles"):
    """The template's announcements tab: its first announcement's text
    replaced, its second (for the women's hall only) running through 2099."""
    lines = (TEMPLATE / "announcements.csv").read_text(encoding="utf-8").splitlines()
    assert lines[0] == "text,from,to,roles", "the template's announcements changed: update this test"
    rows = [header, first + ",,," if header.count(",") == 3 else first + ",,",
            f"{WOMEN_ONLY},2026-01-01,2099-12-31,women" if header.count(",") == 3 else f"{WOMEN_ONLY},2026-01-01,2099-12-31"]
    return ("\r\n".join(rows) + "\r\n").encode()


TIMETABLE = (TEMPLATE / "timetable.csv").read_bytes()
GOOD_SETTINGS = {"location.name": MOSQUE, "iqama.dhuhr.mode": "fixed", "iqama.dhuhr.time": "13:07", "clock24": "TRUE"}


class RealPageRemote(unittest.TestCase):
    """One screen for the class; the tests run in the order of their names,
    each from where the one before left it."""

    @classmethod
    def setUpClass(cls):
        cls.port = free_port()
        cls.urls = [f"https://localhost:{cls.port}{PUBLISHED}?gid={i}&single=true&output=csv" for i in range(3)]
        cls.web = None
        # Each body its own ETag, never one given before: a server that came
        # back must not answer 304 to an ETag of another body.
        cls.etags = {}
        cls.bodies = {"settings": settings_tab(GOOD_SETTINGS), "timetable": TIMETABLE,
                      "announcements": announcements_tab(LESSON)}
        cls.serve()
        cls.bed = StandinBed(cls.__name__, "installed").__enter__()
        cls.view = ChromiumView(cls.bed, keep_profile=True).__enter__()
        cls.proc = cls.bed.start_tovira()
        if not cls.view.wait_event(lambda e: e.get("event") == "load", 90):
            raise AssertionError(f"the page never loaded: {cls.view.events}")

    @classmethod
    def tearDownClass(cls):
        cls.view.__exit__(None, None, None)
        cls.bed.__exit__(None, None, None)
        if cls.web:
            cls.web.__exit__(None, None, None)

    # -- the published sheet -------------------------------------------
    @classmethod
    def serve(cls):
        """The source up, on its port, with the bodies of cls.bodies."""
        cls.web = https.HttpsServer(cls.port).__enter__()
        for i, tab in enumerate(TABS):
            cls.publish(tab, cls.bodies[tab])

    @classmethod
    def publish(cls, tab, body):
        """A new body for a tab: its cache address changes with it, as the
        publish address's redirect does when a sheet is edited."""
        i = TABS.index(tab)
        n = cls.etags.get(tab, 0) + 1
        cls.etags[tab] = n
        cache = f"/cache/{tab}"
        cls.web.route(f"{PUBLISHED}?gid={i}&single=true&output=csv", status=307,
                      location=f"https://127.0.0.1:{cls.port}{cache}?v={n}")
        cls.web.route(cache, body=body, etag=f'"{tab}-{n}"')
        cls.bodies[tab] = body

    @classmethod
    def stop_serving(cls):
        cls.web.__exit__(None, None, None)
        cls.web = None

    # -- the screen ------------------------------------------------------
    def shown(self):
        """What the wall screen shows of the source: the mosque's name, the
        Dhuhr iqama and the announcement."""
        return self.view.eval("[document.getElementById('place').textContent,"
                              " document.querySelector('#prayers [data-p=dhuhr] .iqama').textContent,"
                              " document.getElementById('news-text').textContent]")

    def shown_western(self):
        place, iqama, news = self.shown()
        return [place, iqama.translate(ARABIC_DIGITS), news]

    def screen_text(self):
        """Everything the screen shows but what moves by itself (the clock and
        the time to the next prayer)."""
        return self.view.eval("['#prayers', '#dates', '#news'].map((q) => document.querySelector(q).textContent)")

    def stored_settings(self):
        text = self.view.eval("localStorage.getItem('tovira.settings')")
        return None if text is None else json.loads(text)

    def posts(self, after=0, ending=None):
        return [(i, e["text"]) for i, e in enumerate(self.view.events) if i >= after and e.get("event") == "post"
                and (ending is None or e["text"].split("|", 1)[-1].startswith(ending))]

    def log_lines(self):
        return [line[20:] for line in self.bed.log_text().split("\r\n") if line]

    def open_settings(self):
        self.view.press("F2")
        self.assertTrue(poll(lambda: self.view.eval("!!document.getElementById('settings') &&"
                                                    " !document.getElementById('settings').hidden"), 30),
                        "the settings never opened")

    def close_settings(self):
        self.view.press("Escape")
        self.assertTrue(poll(lambda: self.view.eval("document.getElementById('settings').hidden"), 30))

    def error_text(self):
        """The last error the settings show, in words, or ''."""
        return self.view.eval("(window.toviraRemote.status().error || {text: ''}).text")

    def remote_status(self):
        return self.view.eval("document.getElementById('remote-status').textContent")

    def log_has(self, start):
        return any(line.startswith(start) for line in self.log_lines())

    def wait_keeping(self, good, predicate, what):
        """Waits for predicate, looking at the screen all along: it never
        shows other than `good` meanwhile, not for a moment."""
        other = []

        def met():
            now = self.shown()
            if now != good:
                other.append(now)
            return predicate()
        # A check may hang for the host's whole request limit (60 s) before
        # the back-off and the page's next poll: on a busy machine that is
        # more than the usual patience.
        self.assertTrue(poll(met, timeout=2.5 * PATIENCE_S), (what, self.error_text(), self.log_lines()[-6:]))
        self.assertEqual(other, [], what)

    def stored_revs(self):
        return [int(m.group(1)) for m in (re.match(rf"remote set (\d+) stored from localhost:{self.port} ", line)
                                          for line in self.log_lines()) if m]

    def taken_within_one_poll(self, expected, after):
        """Waits for the screen to show what the source now says; the set that
        brought it was taken at the first poll whose answer named it. The
        host checks the tabs one after the other, so a change of two tabs may
        come as two sets: the last one counts. Counted in the host's answers
        to the page's questions, never timed."""
        def done():
            oks = self.posts(after, "remoteok")
            stored = self.stored_revs()
            # The page's word that it took the host's newest set.
            if not oks or not stored or not oks[-1][1].endswith(f"|remoteok:{stored[-1]}:0"):
                return None
            return self.shown_western() == expected and oks[-1]
        got = poll(done, timeout=PATIENCE_S)
        self.assertTrue(got, ("the page never took the source's change", self.shown(), self.stored_revs(),
                              self.posts(after, "remoteok"), self.log_lines()[-6:]))
        at, text = got
        rev = int(text.rsplit("|remoteok:", 1)[1].split(":")[0])
        answers = dict(run_reply_scripts(self.bed.scripts()))
        named = [t for i, t in self.posts(after, "remotestate")
                 if i < at and json.loads(answers.get(t.split("|", 1)[0], "{}")).get("rev") == rev]
        # One poll asks twice: what the host holds, and again after reading
        # the files (so that it never takes half of two sets).
        self.assertGreaterEqual(len(named), 1)
        self.assertLessEqual(len(named), 2, f"set {rev} was taken only at a later poll than the first to see it")
        return rev

    # -- the tests -------------------------------------------------------
    def test_1_a_sheet_set_in_the_settings_shows_on_the_screen_locked_with_its_source(self):
        self.assertEqual((self.stored_settings() or {}).get("remoteKind", "off"), "off")
        before = self.shown()
        self.assertNotEqual(before[0], MOSQUE)
        self.open_settings()
        self.view.select("[name=remoteKind]", "sheet")
        for i, url in enumerate(self.urls):
            self.view.fill(f"[name=remoteUrl{i}]", url)
        self.view.select("[name=role]", "main")
        start = len(self.view.events)
        self.view.click("#settings-save")
        told = self.view.wait_event(lambda e: e.get("event") == "post" and "|remote:" in e["text"], after=start)
        self.assertIsNotNone(told, "the page never told the host its source")
        self.assertEqual(json.loads(told["text"].split("|remote:", 1)[1]),
                         {"kind": "sheet", "urls": self.urls, "sig": "none", "keys": [], "ping": ""})

        self.taken_within_one_poll([MOSQUE, "13:07", LESSON], start)
        # Every tab came through its redirect to the cache host.
        asked = [p for _, p in self.web.asked()]
        for i, tab in enumerate(TABS):
            self.assertIn(f"{PUBLISHED}?gid={i}&single=true&output=csv", asked)
            self.assertIn(f"/cache/{tab}?v=1", asked)
        # The women's hall's announcement is not this screen's.
        self.assertNotIn(WOMEN_ONLY, self.view.eval("document.getElementById('news').textContent"))

        self.open_settings()
        source = f"يضبطه المصدر: localhost:{self.port}{PUBLISHED}"
        for field in ["placeName", "iqmode_dhuhr", "iqtime_dhuhr", "clock24"]:
            self.assertEqual(self.view.eval(f"(() => {{ const el = document.querySelector('[name={field}]');"
                                            f" return [el.disabled, el.nextElementSibling.textContent]; }})()"),
                             [True, source], field)
        self.assertTrue(self.view.eval("document.querySelector('#fs-news textarea').disabled"))
        # A key the sheet leaves empty stays this screen's.
        self.assertFalse(self.view.eval("document.querySelector('[name=volume]').disabled"))
        status = self.remote_status()
        self.assertIn(f"المصدر: جدول بيانات منشور (CSV): localhost:{self.port}{PUBLISHED}", status)
        self.assertNotIn("آخر خطأ", status)
        self.assertNotIn("آخر تغيير أُخذ: لم يحدث بعد", status)
        self.close_settings()
        self.assertEqual(self.view.of("error"), [])
        self.view.screenshot(artifacts_dir() / "real-page-remote-taken.png")

    def test_2_a_change_of_the_sheet_shows_within_one_poll(self):
        start = len(self.view.events)
        self.publish("settings", settings_tab(dict(GOOD_SETTINGS, **{"iqama.dhuhr.time": "13:22"})))
        self.publish("announcements", announcements_tab(RAIN))
        self.taken_within_one_poll([MOSQUE, "13:22", RAIN], start)
        s = self.stored_settings()
        self.assertEqual([s["iqama"]["dhuhr"]["time"], s["announcements"][0]["text"]], ["13:22", RAIN])

    def test_3_restarted_with_the_source_down_the_screen_keeps_the_last_good_copy(self):
        good = self.shown()
        settings = self.stored_settings()
        self.stop_serving()
        self.open_settings()
        self.view.click("#settings-exit")
        self.assertTrue(poll(lambda: self.view.eval("!document.getElementById('ask').hidden"), 10))
        self.view.click("#ask-yes")
        self.assertEqual(self.proc.wait(timeout=60), 0)
        loads = len(self.view.of("load"))
        start = len(self.view.events)
        type(self).proc = self.bed.start_tovira()
        self.assertTrue(poll(lambda: len(self.view.of("load")) > loads, timeout=PATIENCE_S),
                        ("the page never loaded again", self.view.events[start:][-10:], self.view.proc.poll()))

        self.assertTrue(poll(lambda: self.view.eval("document.readyState") == "complete", 30))
        self.wait_keeping(good, lambda: self.log_has(f"remote check failed: net (localhost:{self.port}") and
                          "تعذر الوصول إلى المصدر" in self.error_text(), "the source down")
        self.assertEqual(self.stored_settings(), settings)
        # Nothing was taken again: the host kept its set and revision.
        self.assertEqual(self.posts(start, "remoteok"), [])
        self.open_settings()
        status = self.remote_status()
        self.assertIn("آخر خطأ: تعذر الوصول إلى المصدر (لا شبكة أو الخادم لا يجيب)", status)
        self.assertTrue(self.view.eval("document.querySelector('[name=iqtime_dhuhr]').disabled"))
        self.close_settings()
        self.assertEqual(self.shown(), good)
        # Minutes without a check are no 48 hours: the screen carries no mark.
        self.assertTrue(self.view.eval("document.getElementById('remote-mark').hidden"))
        self.view.screenshot(artifacts_dir() / "real-page-remote-source-down.png")

    def test_4_a_hostile_body_changes_nothing_on_the_screen(self):
        shown = self.screen_text()
        good = self.shown()
        settings = self.stored_settings()
        bodies = dict(self.bodies)
        rev = self.stored_revs()[-1]
        # [what, tab, body, words in the settings, whether the host refuses it
        # itself or stores it for the page to judge]
        cases = [
            ("a sign-in page for the settings tab", "settings",
             b"<!DOCTYPE html><html><head><title>Sign in</title></head><body>Sign in to continue</body></html>",
             "ليس ما يُنتظر منه (صفحة ويب بدل ملف CSV", True),
            ("the announcements tab without its roles column", "announcements",
             announcements_tab("إعلان لا يظهر", header="text,from,to"), 'ينقصها العمود "roles"', False),
        ]
        for what, tab, body, words, host_refuses in cases:
            with self.subTest(what):
                start = len(self.view.events)
                if self.web is None:
                    self.serve()
                self.publish(tab, body)
                if host_refuses:
                    self.wait_keeping(good, lambda: self.log_has(f"remote check failed: content (localhost:{self.port}")
                                      and words in self.error_text(), what)
                    stored = self.bed.install_dir / "app" / "remote" / f"tab{TABS.index(tab)}.csv"
                    self.assertEqual(stored.read_bytes(), bodies[tab], "the last good copy stays on disk")
                else:
                    rev += 1
                    self.wait_keeping(good, lambda: rev in self.stored_revs() and words in self.error_text(), what)
                self.assertEqual(self.screen_text(), shown, what)
                self.assertEqual(self.shown(), good, what)
                self.assertEqual(self.stored_settings(), settings, what)
                self.assertEqual(self.posts(start, "remoteok"), [], what)
                self.open_settings()
                self.assertIn("آخر خطأ: ", self.remote_status(), what)
                self.assertIn(words, self.remote_status(), what)
                self.close_settings()
                # Put right for the next case.
                self.publish(tab, bodies[tab])
        self.assertEqual(self.view.of("error"), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
