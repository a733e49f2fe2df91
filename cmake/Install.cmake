# What `cmake --install` puts under the prefix:
#
#   bin/                     ulmex, ulmex-po, vantrel; vantrel.help -> ../share/ulmex/vantrel.help
#   LIBDIR/ulmex/            libulmex.so, libplatform.so, libunizip.so (the archiver module),
#                            libplatform_qt.so (the Qt window backend, when built): a directory
#                            of their own, as "libplatform.so" is no name for /usr/lib
#   LIBDIR/pkgconfig/        ulmex.pc
#   LIBDIR/cmake/Ulmex/      UlmexConfig.cmake, UlmexConfigVersion.cmake
#   include/ulmex, include/platform   the C interface and the platform types it is made of
#   share/man/man1 (gzip), share/bash-completion/completions, share/applications
#   share/doc/ulmex/         copyright, changelog.gz
#   share/ulmex/             vantrel.help, the autostart entry, run-demo.sh
#
# The programs find the shared objects through RUNPATH $ORIGIN/../LIBDIR/ulmex, the shared objects
# each other through $ORIGIN; the platform layer loads the library ("ulmex.dll"), the
# archiver and the Qt backend from its own directory, and a program's help from beside it.
include(GNUInstallDirs)

set(ulmex_programs ulmex_cli ulmex_po)
if(TARGET vantrel)
  list(APPEND ulmex_programs vantrel)
endif()
set(ulmex_objects ulmex platform)
foreach(optional unizip platform_qt)
  if(TARGET ${optional})
    list(APPEND ulmex_objects ${optional})
  endif()
endforeach()

set(ulmex_libdir ${CMAKE_INSTALL_LIBDIR}/ulmex)
file(RELATIVE_PATH ulmex_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/ulmex)
set_target_properties(${ulmex_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/${ulmex_bin_to_lib}")
set_target_properties(${ulmex_objects} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${ulmex_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${ulmex_objects} LIBRARY DESTINATION ${ulmex_libdir})

# The C interface: include/ulmex, and the platform headers its types and a client's window
# (which receives the library's messages) come from.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/ulmex ${CMAKE_SOURCE_DIR}/include/platform
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

# Clients: pkg-config and a CMake package, both relative to where they are installed.
file(RELATIVE_PATH ulmex_pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ulmex_pc_to_prefix "${ulmex_pc_to_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/ulmex.pc.in ${CMAKE_BINARY_DIR}/install/ulmex.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/ulmex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH ulmex_config_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/cmake/Ulmex ${CMAKE_INSTALL_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/UlmexConfig.cmake.in ${CMAKE_BINARY_DIR}/install/UlmexConfig.cmake @ONLY)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/UlmexConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/UlmexConfig.cmake ${CMAKE_BINARY_DIR}/install/UlmexConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Ulmex)

# Manual pages and bash completion, by glob: pages and completions added later come along.
# The pages are installed compressed (gzip -n: no name or time stamp, the same bytes each build).
file(GLOB ulmex_man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
set(ulmex_compressed_docs)
function(ulmex_gzip source target)
  add_custom_command(OUTPUT ${target} COMMAND gzip -9 -n -c ${source} > ${target} DEPENDS ${source} VERBATIM)
  set(ulmex_compressed_docs ${ulmex_compressed_docs} ${target} PARENT_SCOPE)
endfunction()
set(ulmex_gz_man_pages)
foreach(page IN LISTS ulmex_man_pages)
  get_filename_component(name ${page} NAME)
  ulmex_gzip(${page} ${CMAKE_BINARY_DIR}/install/man/${name}.gz)
  list(APPEND ulmex_gz_man_pages ${CMAKE_BINARY_DIR}/install/man/${name}.gz)
endforeach()
install(FILES ${ulmex_gz_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The package's copyright and change log, where Debian keeps them.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/install/changelog @ONLY)
ulmex_gzip(${CMAKE_BINARY_DIR}/install/changelog ${CMAKE_BINARY_DIR}/install/changelog.gz)
add_custom_target(ulmex_compressed_docs ALL DEPENDS ${ulmex_compressed_docs})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/install/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ulmex)
# The Internet gateway's systemd unit.
configure_file(${CMAKE_SOURCE_DIR}/tools/systemd/ulmex-gateway@.service.in ${CMAKE_BINARY_DIR}/install/ulmex-gateway@.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/ulmex-gateway@.service DESTINATION lib/systemd/system)
file(GLOB ulmex_completions CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/completion/*.bash)
foreach(completion IN LISTS ulmex_completions)
  get_filename_component(command ${completion} NAME_WE)  # bash-completion looks a command's file up by its name
  install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${command})
endforeach()

# The notifier's help lies with the data; the help lookup finds it beside the program.
set(ulmex_data ${CMAKE_INSTALL_DATADIR}/ulmex)
if(TARGET vantrel)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/vantrel/help/ DESTINATION ${ulmex_data}/vantrel.help)
  file(RELATIVE_PATH ulmex_bin_to_data ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${ulmex_data})
  install(CODE "file(CREATE_LINK \"${ulmex_bin_to_data}/vantrel.help\"
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vantrel.help\" SYMBOLIC)")
  install(FILES ${CMAKE_SOURCE_DIR}/vantrel/desktop/vantrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/vantrel/desktop/vantrel-autostart.desktop DESTINATION ${ulmex_data})
endif()
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/run-demo.sh DESTINATION ${ulmex_data})
