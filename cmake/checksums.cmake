# Writes DIR/SHA256SUMS for the FILES in DIR, in sha256sum's format, so
# that `sha256sum -c SHA256SUMS` checks them.
#
#   cmake -DDIR=build -DFILES="a.deb;b.zip" -P checksums.cmake

cmake_minimum_required(VERSION 3.20)
set(sums "")
foreach(file IN LISTS FILES)
  file(SHA256 "${DIR}/${file}" sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE "${DIR}/SHA256SUMS" "${sums}")
