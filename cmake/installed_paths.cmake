# Run by cmake --install: writes the installed scripts' lib/installed.sh, the folders of the
# programs relative to the scripts' own, so that a staged (DESTDIR) or moved tree still works.
foreach(name SCRIPTSDIR BINDIR HELPERDIR)
  set(dir "${KEXBENCH_INSTALL_${name}}")
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  set(full_${name} "${dir}")
endforeach()
file(RELATIVE_PATH bindir "${full_SCRIPTSDIR}" "${full_BINDIR}")
file(RELATIVE_PATH helperdir "${full_SCRIPTSDIR}" "${full_HELPERDIR}")
set(file "$ENV{DESTDIR}${full_SCRIPTSDIR}/lib/installed.sh")
message(STATUS "Installing: ${file}")
file(WRITE "${file}" "# Written by cmake --install: where these scripts find the programs, from their folder.
kexbench_bindir='${bindir}'
kexbench_libexecdir='${helperdir}'
")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
