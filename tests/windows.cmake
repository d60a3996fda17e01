# Windows-only test pieces: the tools the end-to-end tests drive Tovira with,
# and the end-to-end tests themselves, run under Wine on a virtual display.
add_executable(tovira-probe tools/probe.cpp)
target_link_options(tovira-probe PRIVATE -municode)
add_executable(tovira-exec tools/exec.cpp)
target_link_options(tovira-exec PRIVATE -municode)
add_executable(bare-window WIN32 tools/bare_window.cpp)
target_link_options(bare-window PRIVATE -municode -mwindows)
set_target_properties(tovira-probe tovira-exec bare-window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
# The time service's Windows pieces against local servers (test_time_sources.py,
# bench/time_wine.py), and the tool that makes the template prefix trust the
# test CA (tests/wine/prefix.sh).
add_executable(tovira-time-probe tools/time_probe.cpp)
target_link_libraries(tovira-time-probe PRIVATE tovira_core)
target_link_options(tovira-time-probe PRIVATE -municode)
add_executable(tovira-trust-ca tools/trust_ca.cpp)
target_link_libraries(tovira-trust-ca PRIVATE crypt32)
target_link_options(tovira-trust-ca PRIVATE -municode)
set_target_properties(tovira-time-probe tovira-trust-ca PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
# download and updatePage against local servers (test_update.py).
add_executable(tovira-update-probe tools/update_probe.cpp)
target_link_libraries(tovira-update-probe PRIVATE tovira_core)
target_link_options(tovira-update-probe PRIVATE -municode)
set_target_properties(tovira-update-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
# The remote source's checks against a local server (bench/remote_wine.py).
add_executable(tovira-remote-probe tools/remote_probe.cpp)
target_link_libraries(tovira-remote-probe PRIVATE tovira_core)
target_link_options(tovira-remote-probe PRIVATE -municode)
set_target_properties(tovira-remote-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
# The program's own signer code on a given file (test_signed_install.py).
add_executable(tovira-signer-probe tools/signer_probe.cpp)
target_link_libraries(tovira-signer-probe PRIVATE tovira_core)
target_link_options(tovira-signer-probe PRIVATE -municode)
set_target_properties(tovira-signer-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Tests that serve the test build's fixed endpoints (the SNTP ports
# 11123-11126, https://localhost:11443 to :11445, chrony on 11127), and those
# that run the real page, whose "time" requests reach them: where the machine
# gives each a network namespace of its own (unshare -rn), they run side by
# side, each behind its own loopback, instead of taking turns for minutes.
# Elsewhere they take turns.
set(tovira_endpoint_tests e2e.test_time e2e.test_time_sources e2e.test_update e2e.test_update_kills
    e2e.test_real_page e2e.test_real_page_recovery e2e.test_real_page_remote e2e.test_limits
    e2e.test_runtime_installer)
execute_process(COMMAND unshare -rn true RESULT_VARIABLE tovira_netns_status OUTPUT_QUIET ERROR_QUIET)
if(tovira_netns_status EQUAL 0)
  set(tovira_own_netns ON)
  message(STATUS "Fixed-port tests: each in a network namespace of its own")
else()
  set(tovira_own_netns OFF)
  message(STATUS "Fixed-port tests: no network namespaces here (unshare -rn), so they take turns")
endif()
# Each test_*.py of a folder is one test named <folder>.<file>, labelled by
# its folder, run from it with the given environment.
function(tovira_python_tests folder environment)
  file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/test_*.py)
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME_WE)
    set(netns "")
    if(tovira_own_netns AND "${folder}.${name}" IN_LIST tovira_endpoint_tests)
      set(netns unshare -rn sh -c "ip link set lo up && exec \"$@\"" own-netns)
    endif()
    add_test(NAME ${folder}.${name} COMMAND ${netns} ${Python3_EXECUTABLE} -m unittest -v ${name}
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    # Started before the unit tests (ctest starts higher costs first when it
    # has no timings yet, as in a fresh clone): they are the long ones, and
    # the unit tests fill the gaps around them instead of making them wait.
    set_tests_properties(${folder}.${name} PROPERTIES LABELS ${folder} TIMEOUT 600 ENVIRONMENT "${environment}"
                         COST 100)
  endforeach()
endfunction()
tovira_python_tests(e2e "TOVIRA_BIN_DIR=${PROJECT_BINARY_DIR}/bin;TOVIRA_WINE_DIR=${PROJECT_SOURCE_DIR}/build/wine;TOVIRA_OBJDUMP=x86_64-w64-mingw32-objdump;TOVIRA_STANDIN_DIR=${PROJECT_BINARY_DIR}/tests/standin")
add_subdirectory(standin)
if(NOT tovira_own_netns)
  set_tests_properties(${tovira_endpoint_tests} PROPERTIES RESOURCE_LOCK tovira-local-endpoints)
  # Serves the link redirector that every running copy without a runtime
  # probes and downloads from: alone, so that no other test's copy installs
  # the stand-in runtime meanwhile.
  set_tests_properties(e2e.test_runtime_installer PROPERTIES RUN_SERIAL TRUE)
endif()
# The longest: first, so that the others run beside them.
set_tests_properties(${tovira_endpoint_tests} PROPERTIES COST 200)

# record-args stands in for a console tool and writes down how it was started.
# Built as itself for the unit tests of runHidden, and as powershell.exe and
# taskkill.exe, each in a folder of its own, for the installation tests.
foreach(tool args powershell taskkill)
  add_executable(record-${tool} tools/record_args.cpp)
  target_link_options(record-${tool} PRIVATE -municode)
  target_link_libraries(record-${tool} PRIVATE shell32)
  set(record_name ${tool})
  if(tool STREQUAL "args")
    set(record_name record-args)
  endif()
  set_target_properties(record-${tool} PROPERTIES OUTPUT_NAME ${record_name}
                        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin/record/${tool})
  add_dependencies(tovira_tests record-${tool})
endforeach()
string(REPLACE "/" "\\\\" record_dir_win "Z:${PROJECT_BINARY_DIR}/bin/record")
target_compile_definitions(tovira_tests PRIVATE "TOVIRA_RECORD_DIR=\"${record_dir_win}\"")

# The runtime installer's stand-in for Microsoft's WebView2 bootstrapper
# (test_runtime_installer.py serves it unsigned, and signed with
# the build folder's test signer through osslsigncode).
add_executable(standin-bootstrapper WIN32 tools/standin_bootstrapper.cpp)
target_link_options(standin-bootstrapper PRIVATE -municode -mwindows)
target_link_libraries(standin-bootstrapper PRIVATE advapi32)
set_target_properties(standin-bootstrapper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
# The same stand-in signed with the test signer, for signer_win_test.cpp and
# test_runtime_installer.py.
find_program(TOVIRA_OSSLSIGNCODE osslsigncode REQUIRED)
set(signed_bootstrapper ${PROJECT_BINARY_DIR}/bin/signed/standin-bootstrapper.exe)
add_custom_command(OUTPUT ${signed_bootstrapper}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/bin/signed
                   COMMAND ${CMAKE_COMMAND} -E rm -f ${signed_bootstrapper}
                   COMMAND ${TOVIRA_OSSLSIGNCODE} sign -certs ${TOVIRA_TEST_SIGNER_DIR}/test-signer.crt
                           -key ${TOVIRA_TEST_SIGNER_DIR}/test-signer.key -h sha256
                           -in $<TARGET_FILE:standin-bootstrapper> -out ${signed_bootstrapper}
                   DEPENDS standin-bootstrapper ${TOVIRA_TEST_SIGNER_DIR}/test-signer.crt
                   VERBATIM)
add_custom_target(signed-bootstrapper ALL DEPENDS ${signed_bootstrapper})
add_dependencies(tovira_tests signed-bootstrapper)
string(REPLACE "/" "\\\\" bin_dir_win "Z:${PROJECT_BINARY_DIR}/bin")
target_compile_definitions(tovira_tests PRIVATE "TOVIRA_BIN_DIR_WIN=\"${bin_dir_win}\"")
# And signed by an impostor: a fresh self-signed certificate that names the
# test signer, made at build time, which the program must refuse.
set(impostor_dir ${PROJECT_BINARY_DIR}/bin/impostor)
add_custom_command(OUTPUT ${impostor_dir}/standin-bootstrapper.exe
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${impostor_dir}
                   COMMAND ${CMAKE_COMMAND} -E rm -f ${impostor_dir}/standin-bootstrapper.exe
                   COMMAND openssl req -x509 -newkey rsa:2048 -nodes -days 30
                           -subj "/CN=Tovira Test Signer/O=Tovira Test Signer" -keyout ${impostor_dir}/impostor.key
                           -out ${impostor_dir}/impostor.crt
                   COMMAND ${TOVIRA_OSSLSIGNCODE} sign -certs ${impostor_dir}/impostor.crt
                           -key ${impostor_dir}/impostor.key -h sha256
                           -in $<TARGET_FILE:standin-bootstrapper> -out ${impostor_dir}/standin-bootstrapper.exe
                   DEPENDS standin-bootstrapper
                   VERBATIM)
add_custom_target(impostor-bootstrapper ALL DEPENDS ${impostor_dir}/standin-bootstrapper.exe)
add_dependencies(tovira_tests impostor-bootstrapper)

# The release: signing through tools/sign.sh (on this build's Tovira.exe, with
# certificates made at test time), one clean release build made elsewhere on
# another day, and (labelled "full": `make test-full` only) two clean release
# builds that must be the same bytes. Those two build on every core, so they
# run alone.
tovira_python_tests(release "TOVIRA_BIN_DIR=${PROJECT_BINARY_DIR}/bin;TOVIRA_RELEASE_WORK=${PROJECT_BINARY_DIR}/release-tests")
set_tests_properties(release.test_release PROPERTIES TIMEOUT 1800)
set_tests_properties(release.test_reproducible PROPERTIES RUN_SERIAL TRUE TIMEOUT 1800 LABELS "release;full")

# Pages signed by openssl with the build folder's page key, and with another
# key, for ecdsa_win_test.cpp: the system's check must agree with openssl.
set(page_signatures ${PROJECT_BINARY_DIR}/bin/page-signatures)
add_custom_command(OUTPUT ${page_signatures}/stamp
                   COMMAND ${PROJECT_SOURCE_DIR}/tests/tools/make_page_signatures.sh ${page_signatures}
                           ${TOVIRA_TEST_PAGE_KEY_FILE}
                   DEPENDS ${PROJECT_SOURCE_DIR}/tests/tools/make_page_signatures.sh
                           ${PROJECT_SOURCE_DIR}/tools/sign_page.sh ${TOVIRA_TEST_PAGE_KEY_FILE}
                   VERBATIM)
add_custom_target(page-signatures ALL DEPENDS ${page_signatures}/stamp)
add_dependencies(tovira_tests page-signatures)

# A WebView2Loader.dll that only writes down who loaded it, for the tests
# that put it in a download folder (test_install.py).
add_library(decoy-loader SHARED tools/decoy_loader.cpp)
set_target_properties(decoy-loader PROPERTIES PREFIX "" OUTPUT_NAME WebView2Loader
                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin/decoy)
add_dependencies(tovira_tests decoy-loader)
