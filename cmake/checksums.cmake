# Writes DIR/SHA256SUMS for the FILES in DIR, and for those that the files
# NAMED_IN (in DIR) name, one a line, in sha256sum's format and in the order of
# their names, so that `sha256sum -c SHA256SUMS` checks them.
#
#   cmake -DDIR=build -DFILES="a.tar.gz;b.zip" -DNAMED_IN=debs.txt -P checksums.cmake

cmake_minimum_required(VERSION 3.20)
set(files ${FILES})
foreach(names IN LISTS NAMED_IN)
  file(STRINGS "${DIR}/${names}" listed)
  list(APPEND files ${listed})
endforeach()
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(SHA256 "${DIR}/${file}" sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE "${DIR}/SHA256SUMS" "${sums}")
