# What `cmake --install` puts where (GNU layout): the programs in bin, the scripts a user runs
# (compare.sh, count-instructions.sh, sweep.sh) with their lib/ in share/kexbench, the converter
# only count-instructions.sh runs in libexec/kexbench, and a man page per program made from its
# --help by help2man (KEXBENCH_MAN_PAGES: AUTO builds them when help2man is found, ON requires it).
include(GNUInstallDirs)

set(KEXBENCH_MAN_PAGES AUTO CACHE STRING "Man pages from --help with help2man: AUTO, ON or OFF")
set_property(CACHE KEXBENCH_MAN_PAGES PROPERTY STRINGS AUTO ON OFF)
if(NOT KEXBENCH_MAN_PAGES MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "KEXBENCH_MAN_PAGES must be AUTO, ON or OFF, not '${KEXBENCH_MAN_PAGES}'")
endif()

set(KEXBENCH_INSTALL_SCRIPTSDIR ${CMAKE_INSTALL_DATADIR}/kexbench)
set(KEXBENCH_INSTALL_HELPERDIR ${CMAKE_INSTALL_LIBEXECDIR}/kexbench)

set(programs kexbench kexbench-x25519-clock)
if(TARGET kexbench-report)
  list(APPEND programs kexbench-report)
endif()
# A crypto library under a prefix (Monocypher) stays found from the installed programs, as from
# the build tree: its folder goes into their run path.
set_target_properties(${programs} kexbench-callgrind-counts PROPERTIES INSTALL_RPATH_USE_LINK_PATH ON)
install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kexbench-callgrind-counts RUNTIME DESTINATION ${KEXBENCH_INSTALL_HELPERDIR})
install(PROGRAMS scripts/compare.sh scripts/count-instructions.sh scripts/sweep.sh
  DESTINATION ${KEXBENCH_INSTALL_SCRIPTSDIR})
install(FILES scripts/lib/cpus.sh scripts/lib/programs.sh DESTINATION ${KEXBENCH_INSTALL_SCRIPTSDIR}/lib)
# lib/installed.sh, where the installed scripts find the programs, is written at install time:
# only then is the prefix known (cmake --install --prefix).
install(CODE "set(KEXBENCH_INSTALL_SCRIPTSDIR \"${KEXBENCH_INSTALL_SCRIPTSDIR}\")
  set(KEXBENCH_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(KEXBENCH_INSTALL_HELPERDIR \"${KEXBENCH_INSTALL_HELPERDIR}\")")
install(SCRIPT cmake/installed_paths.cmake)

set(man_names_kexbench "time N-party pairwise X25519 key setup for N = 3 to 20 parties")
set(man_names_kexbench-report "summarise kexbench sweeps, fit their cost model, compare two builds")
set(man_names_kexbench-x25519-clock "time one X25519 key exchange and public key in core cycles")

set(KEXBENCH_MAN_PAGES_BUILT OFF)
if(NOT KEXBENCH_MAN_PAGES STREQUAL "OFF")
  find_program(HELP2MAN_EXECUTABLE help2man)
  if(HELP2MAN_EXECUTABLE)
    set(KEXBENCH_MAN_PAGES_BUILT ON)
  elseif(KEXBENCH_MAN_PAGES STREQUAL "ON")
    message(FATAL_ERROR "KEXBENCH_MAN_PAGES=ON needs help2man (apt-get install help2man), "
      "or configure with -DKEXBENCH_MAN_PAGES=OFF")
  else()
    message(STATUS "help2man not found: no man pages (install help2man, or run scripts/setup.sh)")
  endif()
endif()
if(KEXBENCH_MAN_PAGES_BUILT)
  set(pages)
  foreach(program ${programs})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    # --version-string: the page's version is the project's, whatever each --version prints.
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${HELP2MAN_EXECUTABLE} --no-info --section=1 --version-string=${PROJECT_VERSION}
        "--name=${man_names_${program}}" --output=${page} $<TARGET_FILE:${program}>
      DEPENDS ${program}
      COMMENT "Writing the man page ${program}.1 from ${program} --help"
      VERBATIM)
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The installed tree, as a user gets it (scripts/tests/install_test.sh).
if(KEXBENCH_BUILD_TESTS AND TARGET kexbench-report)
  add_test(NAME install COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/tests/install_test.sh
    ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${KEXBENCH_MAN_PAGES_BUILT})
  set_tests_properties(install PROPERTIES LABELS "scripts;install")
endif()
