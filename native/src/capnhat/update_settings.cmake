# The updater's two build settings: the manifest's URL and the public key its
# releases are signed with. Nothing of either is read at run time.
#   release: the deployment's endpoint (deployment.hpp) or an https one set
#            here, and the deployment's key, which the release build must be given.
#   test/dev: the local test school server (context.cpp) unless set here, and
#            a test key made here once per build folder
#            (update-test-key/key.json; the test server signs with it:
#            --update-key). No key is committed.
set(MORAVINE_UPDATER_ENDPOINT "" CACHE STRING
    "The release manifest's URL; empty: the deployment's (release) or the local test school server's")
set(MORAVINE_UPDATER_PUBKEY "" CACHE STRING
    "The updater's minisign public key (base64 of the key file); empty in test builds: a test key of the build folder")

set(moravine_update_endpoint "${MORAVINE_UPDATER_ENDPOINT}")
set(moravine_update_pubkey "${MORAVINE_UPDATER_PUBKEY}")
if(MORAVINE_BUILD_KIND STREQUAL "release")
  if(moravine_update_endpoint AND NOT moravine_update_endpoint MATCHES "^https://")
    message(FATAL_ERROR "MORAVINE_UPDATER_ENDPOINT of a release build must be an https URL")
  endif()
  if(NOT moravine_update_pubkey)
    message(WARNING "A release build without MORAVINE_UPDATER_PUBKEY: every update check will fail")
  endif()
else()
  if(NOT moravine_update_pubkey)
    find_program(NODE_EXECUTABLE node REQUIRED)
    set(MORAVINE_UPDATE_TEST_KEY "${CMAKE_BINARY_DIR}/update-test-key/key.json")
    execute_process(
      COMMAND ${NODE_EXECUTABLE} --import tsx test-server/src/update/test-key.ts ${MORAVINE_UPDATE_TEST_KEY}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/..
      OUTPUT_VARIABLE moravine_update_pubkey
      ERROR_VARIABLE test_key_error
      RESULT_VARIABLE test_key_status)
    if(NOT test_key_status EQUAL 0 OR NOT moravine_update_pubkey MATCHES "^[A-Za-z0-9+/=]+$")
      message(FATAL_ERROR "Cannot make the test build's update key: ${test_key_error}")
    endif()
  endif()
endif()
if(moravine_update_pubkey AND NOT moravine_update_pubkey MATCHES "^[A-Za-z0-9+/=]+$")
  message(FATAL_ERROR "MORAVINE_UPDATER_PUBKEY must be base64")
endif()
