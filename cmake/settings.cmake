# Compiled-in settings: one generated header. The release build names the real
# hosts; the test build points every endpoint at a port on 127.0.0.1 where the
# tests run their own servers, and shortens the page watchdog so that an
# end-to-end test can watch it fire (still above the real page's 20 s
# heartbeat, which the end-to-end tests run against). Nothing else differs
# between the builds.
set(TOVIRA_VIRTUAL_HOST "app.tovira.local" CACHE STRING "Private host name under which the web view serves the app folder")

if(TOVIRA_TEST_ENDPOINTS)
  set(watchdog_limit_ms 30000)
  set(watchdog_period_ms 1000)
  set(hang_limit_ms 5000)
else()
  set(watchdog_limit_ms 120000)
  set(watchdog_period_ms 30000)
  set(hang_limit_ms 30000)
endif()
set(TOVIRA_WATCHDOG_LIMIT_MS ${watchdog_limit_ms} CACHE STRING "Page silence after which the watchdog reloads it (ms)")
set(TOVIRA_WATCHDOG_PERIOD_MS ${watchdog_period_ms} CACHE STRING "How often the watchdog looks (ms)")
set(TOVIRA_HANG_LIMIT_MS ${hang_limit_ms} CACHE STRING
    "How long the page's renderer may stay unresponsive before the page is reloaded, once per hang (ms)")

# The guardian: the display process is started again at once after its
# first end, then after pauses from the first to the most, doubling; an hour
# up counts as healthy again. A window silent for the hang limit is ended.
# The test build shortens them so that a test watches them in seconds.
if(TOVIRA_TEST_ENDPOINTS)
  set(guardian_first_pause_ms 3000)
  set(guardian_most_pause_ms 12000)
  set(guardian_healthy_ms 60000)
  set(guardian_hang_limit_ms 6000)
  set(TOVIRA_TEST_ENDPOINTS_CXX true)
else()
  set(guardian_first_pause_ms 10000)
  set(guardian_most_pause_ms 600000)
  set(guardian_healthy_ms 3600000)
  set(guardian_hang_limit_ms 60000)
  set(TOVIRA_TEST_ENDPOINTS_CXX false)
endif()
set(TOVIRA_GUARDIAN_FIRST_PAUSE_MS ${guardian_first_pause_ms} CACHE STRING "The guardian's pause before its second restart (ms)")
set(TOVIRA_GUARDIAN_MOST_PAUSE_MS ${guardian_most_pause_ms} CACHE STRING "The guardian's longest pause before a restart (ms)")
set(TOVIRA_GUARDIAN_HEALTHY_MS ${guardian_healthy_ms} CACHE STRING
    "How long the display process must stay up for the guardian's pauses to begin again (ms)")
set(TOVIRA_GUARDIAN_HANG_LIMIT_MS ${guardian_hang_limit_ms} CACHE STRING
    "How long the window may leave the guardian unanswered before it is ended and started again (ms)")

# The remote source: checked every interval (a tenth more or less), and
# after failures at pauses doubling from the first to the most. The test
# build makes them seconds so that a test sees several checks.
if(TOVIRA_TEST_ENDPOINTS)
  set(remote_poll_ms 3000)
  set(remote_backoff_first_ms 1500)
  set(remote_backoff_most_ms 6000)
else()
  set(remote_poll_ms 300000)
  set(remote_backoff_first_ms 60000)
  set(remote_backoff_most_ms 1800000)
endif()
set(TOVIRA_REMOTE_POLL_MS ${remote_poll_ms} CACHE STRING "How often the remote source is checked (ms)")
set(TOVIRA_REMOTE_BACKOFF_FIRST_MS ${remote_backoff_first_ms} CACHE STRING
    "The pause after a failed check of the remote source (ms), doubled for each failure in a row")
set(TOVIRA_REMOTE_BACKOFF_MOST_MS ${remote_backoff_most_ms} CACHE STRING
    "The longest pause after failed checks of the remote source (ms)")

# The time sources and the product's web site. SNTP
# servers are "host:port"; the test build's loopback ports are where
# tests/servers/sntp.py answers, and its HTTPS ports where tests/servers/https.py
# serves https://localhost with the test CA that tests/wine/prefix.sh trusts.
if(TOVIRA_TEST_ENDPOINTS)
  set(ntp_servers "127.0.0.1:11123;127.0.0.1:11124;127.0.0.1:11125;127.0.0.1:11126")
  set(http_time_sources "https://localhost:11443/generate_204;https://localhost:11444/")
  set(update_base_url "https://localhost:11444")
else()
  set(ntp_servers "time.windows.com:123;time.google.com:123;pool.ntp.org:123;time.cloudflare.com:123")
  set(http_time_sources "https://www.google.com/generate_204;https://tovira.app/")
  set(update_base_url "https://tovira.app")
endif()
set(TOVIRA_NTP_SERVERS "${ntp_servers}" CACHE STRING "The four SNTP servers, host:port, in the order they are asked")
set(TOVIRA_HTTP_TIME_SOURCES "${http_time_sources}" CACHE STRING
    "The two HTTPS URLs whose Date header is the time fallback: a connectivity check, then the product site's root")
set(TOVIRA_UPDATE_BASE_URL "${update_base_url}" CACHE STRING "HTTPS origin of the product's web site, no trailing slash")
# The host of Microsoft's link redirector: the runtime installer's
# connectivity probe and the bootstrapper's link. The test build points it at
# tests/servers/https.py on localhost and also accepts bootstrappers signed by
# a test signer of its own, made here once per build folder (its key never
# leaves the build folder); the release build trusts Microsoft's signers alone.
set(signer_name "Tovira Test Signer")
if(TOVIRA_TEST_ENDPOINTS)
  set(link_redirector_host "localhost:11445")
  set(TOVIRA_TEST_SIGNER_DIR ${PROJECT_BINARY_DIR}/test-signer)
  if(NOT EXISTS ${TOVIRA_TEST_SIGNER_DIR}/test-signer.crt)
    file(MAKE_DIRECTORY ${TOVIRA_TEST_SIGNER_DIR})
    execute_process(
      COMMAND openssl req -x509 -newkey rsa:2048 -nodes -days 3650
              -subj "/CN=${signer_name}/O=${signer_name}"
              -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=digitalSignature"
              -addext "extendedKeyUsage=codeSigning"
              -keyout ${TOVIRA_TEST_SIGNER_DIR}/test-signer.key -out ${TOVIRA_TEST_SIGNER_DIR}/test-signer.crt
      RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "openssl could not make the test signer")
    endif()
  endif()
  execute_process(COMMAND openssl x509 -in ${TOVIRA_TEST_SIGNER_DIR}/test-signer.crt -noout -fingerprint -sha1
                  OUTPUT_VARIABLE fingerprint OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE ".*=" "" fingerprint "${fingerprint}")
  string(REPLACE ":" "" test_signer_sha1 "${fingerprint}")
  string(TOUPPER "${test_signer_sha1}" test_signer_sha1)
  set(test_signer_org "${signer_name}")
else()
  set(link_redirector_host "go.microsoft.com")
  set(test_signer_sha1 "")
  set(test_signer_org "")
endif()
set(TOVIRA_LINK_REDIRECTOR_HOST "${link_redirector_host}" CACHE STRING "Host (and port) of the link redirector serving the WebView2 bootstrapper")
# Not cache variables: they follow the signer of this build folder.
set(TOVIRA_TEST_SIGNER_SHA1 "${test_signer_sha1}")
set(TOVIRA_TEST_SIGNER_ORG "${test_signer_org}")
# Page builds are installed only with a valid signature by the product's key
# (tools/sign_page.sh); its public key, "04" and 128 hex digits, is
# TOVIRA_PAGE_KEY. A release build without one refuses every update. The test
# build signs with a key pair made here once per build folder, which never
# leaves it.
set(TOVIRA_PAGE_KEY "" CACHE STRING "Public key that page updates must be signed with (tools/sign_page.sh public KEYFILE)")
if(TOVIRA_TEST_ENDPOINTS)
  set(TOVIRA_TEST_PAGE_KEY_FILE ${PROJECT_BINARY_DIR}/page-key/page-key.pem)
  if(NOT EXISTS ${TOVIRA_TEST_PAGE_KEY_FILE})
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/page-key)
    set(key_verb key)
  else()
    set(key_verb public)
  endif()
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/sign_page.sh ${key_verb} ${TOVIRA_TEST_PAGE_KEY_FILE}
                  OUTPUT_VARIABLE page_key OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "tools/sign_page.sh could not make the test build's page key")
  endif()
else()
  set(page_key "${TOVIRA_PAGE_KEY}")
endif()
if(NOT page_key STREQUAL "" AND NOT page_key MATCHES "^04[0-9a-fA-F]+$")
  message(FATAL_ERROR "TOVIRA_PAGE_KEY must be \"04\" and 128 hex digits (tools/sign_page.sh public KEYFILE), not \"${page_key}\"")
endif()
string(LENGTH "${page_key}" page_key_length)
if(NOT page_key STREQUAL "" AND NOT page_key_length EQUAL 130)
  message(FATAL_ERROR "TOVIRA_PAGE_KEY must be \"04\" and 128 hex digits, not ${page_key_length} characters")
endif()
set(TOVIRA_PAGE_KEY_HEX "${page_key}")
# The most a download may bring; a longer body is an error and nothing of it
# is kept. Generous: the page is about 4.4 MB, the bootstrapper under 2 MB.
set(TOVIRA_PAGE_MAX_BYTES 16777216 CACHE STRING "Largest page update accepted (bytes)")
set(TOVIRA_BOOTSTRAPPER_MAX_BYTES 67108864 CACHE STRING "Largest web view runtime bootstrapper accepted (bytes)")
# The build's own date, a floor for the time SNTP answers are read against.
string(TIMESTAMP TOVIRA_BUILD_UNIX_SECONDS "%s" UTC)
# C++ initialisers for the two lists: "a", "b", ...
list(JOIN TOVIRA_NTP_SERVERS "\", \"" TOVIRA_NTP_SERVERS_CXX)
set(TOVIRA_NTP_SERVERS_CXX "\"${TOVIRA_NTP_SERVERS_CXX}\"")
list(JOIN TOVIRA_HTTP_TIME_SOURCES "\", \"" TOVIRA_HTTP_TIME_SOURCES_CXX)
set(TOVIRA_HTTP_TIME_SOURCES_CXX "\"${TOVIRA_HTTP_TIME_SOURCES_CXX}\"")

configure_file(${PROJECT_SOURCE_DIR}/cmake/settings.h.in ${PROJECT_BINARY_DIR}/generated/tovira_settings.h @ONLY)
