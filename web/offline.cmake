# Writes SITE/sw.js from TEMPLATE (web/sw.js.in): the files to keep are the
# site's, as LIST names them one a line (the build's site-files.txt: never a
# file an earlier build left in the folder), and the cache is named after a
# hash of their names and contents.
#   cmake -DSITE=folder -DLIST=site-files.txt -DTEMPLATE=web/sw.js.in -P web/offline.cmake
# Compressed twins (.gz, .br, .zst) are a server's business: the browser asks
# for the plain name and the server picks.
if(NOT IS_DIRECTORY "${SITE}" OR NOT EXISTS "${TEMPLATE}" OR NOT EXISTS "${LIST}")
  message(FATAL_ERROR "usage: cmake -DSITE=folder -DLIST=site-files.txt -DTEMPLATE=sw.js.in -P offline.cmake")
endif()
file(STRINGS "${LIST}" files)
list(FILTER files EXCLUDE REGEX "^sw\\.js$|\\.(gz|br|zst)$|^$")
list(SORT files)
set(sums "")
set(GORIMON_FILES "  './',")
foreach(f IN LISTS files)
  file(SHA256 "${SITE}/${f}" sum)
  string(APPEND sums "${f} ${sum}\n")
  string(APPEND GORIMON_FILES "\n  '${f}',")
endforeach()
string(SHA256 build "${sums}")
string(SUBSTRING "${build}" 0 16 GORIMON_BUILD)
configure_file("${TEMPLATE}" "${SITE}/sw.js" @ONLY)
