# The per-user install: the release archive (the install folder's contents at
# its top level: the executable, its desktop entry, its icon and install.sh),
# which install.sh unpacks into the user's data folder and which the updater
# swaps in whole. `cmake --build <dir> --target release_archive`.
set(release_dir ${CMAKE_CURRENT_BINARY_DIR}/release)
configure_file(${CMAKE_CURRENT_LIST_DIR}/per-user/install.sh.in ${CMAKE_CURRENT_BINARY_DIR}/install.sh
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
               WORLD_EXECUTE)
set(MORAVINE_RELEASE_ARCHIVE
    ${CMAKE_BINARY_DIR}/${MORAVINE_EXECUTABLE}-${PROJECT_VERSION}-linux-x86_64.tar.gz)
add_custom_command(
  OUTPUT ${MORAVINE_RELEASE_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${release_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${release_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:moravine-student> ${release_dir}/${MORAVINE_EXECUTABLE}
  COMMAND ${CMAKE_COMMAND} -E copy ${desktop_entry} ${release_dir}/
  COMMAND ${CMAKE_COMMAND} -E copy ${svg} ${release_dir}/icon.svg
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/install.sh ${release_dir}/
  COMMAND ${CMAKE_COMMAND} -E chdir ${release_dir} ${CMAKE_COMMAND} -E tar czf ${MORAVINE_RELEASE_ARCHIVE} --
          ${MORAVINE_EXECUTABLE} ${MORAVINE_IDENTIFIER}.desktop icon.svg install.sh
  DEPENDS moravine-student ${desktop_entry} ${svg} ${CMAKE_CURRENT_BINARY_DIR}/install.sh
  COMMENT "Packing the per-user release archive"
  VERBATIM)
add_custom_target(release_archive DEPENDS ${MORAVINE_RELEASE_ARCHIVE})

if(MORAVINE_TESTS)
  add_test(NAME package.per-user
           COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_CURRENT_LIST_DIR}/tests/per-user.test.mjs)
  set_tests_properties(package.per-user PROPERTIES
    ENVIRONMENT "MORAVINE_INSTALL_SCRIPT=${CMAKE_CURRENT_BINARY_DIR}/install.sh;MORAVINE_IDENTIFIER=${MORAVINE_IDENTIFIER};MORAVINE_DESKTOP_ENTRY=${desktop_entry}"
    TIMEOUT 60)
endif()
