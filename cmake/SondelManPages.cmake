# Manual pages of the programs in PREFIX/bin, made at build time by help2man
# from each program's own --help and --version, so a page never drifts from
# the program. A program of SONDEL_PROGRAMS gets its page without more ado;
# its one-line NAME comes from SONDEL_MAN_NAMES (add a line there for a new
# program), and packaging/man/PROGRAM.h2m, when present, adds sections
# (help2man's include format).
find_program(SONDEL_HELP2MAN help2man REQUIRED)

set(SONDEL_MAN_NAMES
  "sondel=desktop program of the Sondel monitoring suite: tray icon and window"
  "sondeldatalog=service host of the Sondel logging engine"
  "sondelctl=talk the Sondel logging service protocol from the shell"
  "sondel-settings=read and write the Sondel settings store"
  "sondel-regsvr=register Sondel component libraries"
  "drc=inspect, verify and convert Sondel data files"
  "sondel-report=monthly statistics report of Sondel data files as PDF and JSON"
  "sondel-export=export Sondel data files into a spreadsheet template or a CSV file"
  "sondel-webalarm=call the web alarm service from the shell"
  "sondel-webalarm-service=web alarm service for beacons and alarms of Sondel systems"
  "velquist-host=run the Sondel web alarm engine library until stopped"
  "sondel-archive=keep Sondel data files in a PostgreSQL archive and query it"
  "sondel-web=web view of the Sondel monitoring suite")

set(SONDEL_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(SONDEL_MAN_PAGES)
foreach(program IN LISTS SONDEL_PROGRAMS)
  set(name "${program} program of the Sondel monitoring suite")
  foreach(entry IN LISTS SONDEL_MAN_NAMES)
    if(entry MATCHES "^${program}=(.*)$")
      set(name "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(include)
  set(depends ${program})
  if(EXISTS ${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m)
    set(include --include ${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m)
    list(APPEND depends ${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m)
  endif()
  set(page ${SONDEL_MAN_DIR}/${program}.1)
  # The programs run with a settings store of their own and no display.
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SONDEL_MAN_DIR}/home
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen HOME=${SONDEL_MAN_DIR}/home
            SONDEL_REGISTRY_DIR=${SONDEL_MAN_DIR}/home/registry LC_ALL=C.UTF-8
            ${SONDEL_HELP2MAN} --no-info --section=1 --source=Sondel --manual=Sondel
            --name=${name} ${include} --output=${page} $<TARGET_FILE:${program}>
    COMMAND gzip -n -9 -f ${page}
    DEPENDS ${depends}
    COMMENT "Manual page of ${program}"
    VERBATIM)
  list(APPEND SONDEL_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(sondel_man_pages ALL DEPENDS ${SONDEL_MAN_PAGES})
install(FILES ${SONDEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
