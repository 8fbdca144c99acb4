# Run by CPack once it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# gives every entry of each archive the owner 0 and group 0, and no owner's
# name. CPack before CMake 4.3 writes the builder's own user and group into
# every entry (ZIP's "ux" extra field, a tar header's uid, gid, uname and
# gname), so that the same commit built by two users gave two packages.
# Where CPack has CPACK_ARCHIVE_UID and CPACK_ARCHIVE_GID, it writes 0
# already and this changes nothing.
#
# The fields are overwritten in place with dd (CMake cannot write a NUL
# byte); a .tar.gz is unpacked with gzip first and packed again with
# gzip -n, which keeps no name or time of its own. Every other byte stays.

find_program(vidbinder_dd dd)
find_program(vidbinder_gzip gzip)
if(NOT vidbinder_dd OR NOT vidbinder_gzip)
  message(FATAL_ERROR "the owners of the archives cannot be set: dd and gzip are needed")
endif()

# The unsigned little-endian number of count bytes at byte offset of hex
# (two hex digits a byte).
function(little_endian hex offset count out)
  set(value "")
  math(EXPR last "${offset} + ${count} - 1")
  foreach(byte RANGE ${offset} ${last})
    math(EXPR at "2 * ${byte}")
    string(SUBSTRING "${hex}" ${at} 2 digits)
    string(PREPEND value "${digits}")
  endforeach()
  math(EXPR value "0x${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# Writes count NUL bytes into file at offset.
function(zeroes_into file offset count)
  if(count EQUAL 0)
    return()
  endif()
  execute_process(
    COMMAND ${vidbinder_dd} if=/dev/zero "of=${file}" bs=1 seek=${offset} count=${count}
            conv=notrunc
    RESULT_VARIABLE failed ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "cannot write into ${file}: ${said}")
  endif()
endfunction()

# Writes text (no NUL in it) into file at offset.
function(text_into file offset text)
  string(LENGTH "${text}" count)
  set(piece "${file}.piece")
  file(WRITE "${piece}" "${text}")
  execute_process(
    COMMAND ${vidbinder_dd} "if=${piece}" "of=${file}" bs=1 seek=${offset} count=${count}
            conv=notrunc
    RESULT_VARIABLE failed ERROR_VARIABLE said)
  file(REMOVE "${piece}")
  if(failed)
    message(FATAL_ERROR "cannot write into ${file}: ${said}")
  endif()
endfunction()

# In the extra fields of a ZIP header, count bytes at offset of zip, the
# uid and gid of each Info-ZIP Unix field ("ux", id 0x7875: version 1, the
# uid's size and bytes, the gid's size and bytes) set to 0.
function(zip_extra_owners_zeroed zip offset count)
  if(count EQUAL 0)
    return()
  endif()
  file(READ "${zip}" extra OFFSET ${offset} LIMIT ${count} HEX)
  set(at 0)
  while(at LESS count)
    little_endian("${extra}" ${at} 2 id)
    math(EXPR data "${at} + 2")
    little_endian("${extra}" ${data} 2 size)
    math(EXPR data "${at} + 4")
    if(id EQUAL 30837)  # 0x7875
      math(EXPR uid_size_at "${data} + 1")
      little_endian("${extra}" ${uid_size_at} 1 uid_size)
      math(EXPR gid_size_at "${uid_size_at} + 1 + ${uid_size}")
      little_endian("${extra}" ${gid_size_at} 1 gid_size)
      math(EXPR uid_at "${offset} + ${uid_size_at} + 1")
      math(EXPR gid_at "${offset} + ${gid_size_at} + 1")
      zeroes_into("${zip}" ${uid_at} ${uid_size})
      zeroes_into("${zip}" ${gid_at} ${gid_size})
    endif()
    math(EXPR at "${data} + ${size}")
  endwhile()
endfunction()

function(zip_owners_zeroed zip)
  file(SIZE "${zip}" size)
  # The end of the central directory, without a comment: CPack writes none.
  math(EXPR end "${size} - 22")
  file(READ "${zip}" tail OFFSET ${end} LIMIT 22 HEX)
  if(NOT tail MATCHES "^504b0506")
    message(FATAL_ERROR "${zip}: no end of a central directory where CPack writes it")
  endif()
  little_endian("${tail}" 10 2 entries)
  little_endian("${tail}" 12 4 directory_size)
  little_endian("${tail}" 16 4 directory)
  file(READ "${zip}" headers OFFSET ${directory} LIMIT ${directory_size} HEX)
  set(at 0)
  foreach(entry RANGE 1 ${entries})
    math(EXPR signature "2 * ${at}")
    string(SUBSTRING "${headers}" ${signature} 8 signature)
    if(NOT signature STREQUAL "504b0102")
      message(FATAL_ERROR "${zip}: entry ${entry} of the central directory is none")
    endif()
    math(EXPR field "${at} + 28")
    little_endian("${headers}" ${field} 2 name_size)
    math(EXPR field "${at} + 30")
    little_endian("${headers}" ${field} 2 extra_size)
    math(EXPR field "${at} + 32")
    little_endian("${headers}" ${field} 2 comment_size)
    math(EXPR field "${at} + 42")
    little_endian("${headers}" ${field} 4 local)
    math(EXPR extra "${directory} + ${at} + 46 + ${name_size}")
    zip_extra_owners_zeroed("${zip}" ${extra} ${extra_size})
    # The entry's local header carries the same field.
    file(READ "${zip}" local_header OFFSET ${local} LIMIT 30 HEX)
    little_endian("${local_header}" 26 2 local_name_size)
    little_endian("${local_header}" 28 2 local_extra_size)
    math(EXPR local_extra "${local} + 30 + ${local_name_size}")
    zip_extra_owners_zeroed("${zip}" ${local_extra} ${local_extra_size})
    math(EXPR at "${at} + 46 + ${name_size} + ${extra_size} + ${comment_size}")
  endforeach()
endfunction()

# Each header of a ustar archive: uid and gid 0, no user or group name, its
# checksum made anew. A pax header that names an owner is not expected
# (CPack writes one only for long names or large values) and stops the
# build rather than leave an owner behind.
function(tar_owners_zeroed tar)
  file(SIZE "${tar}" size)
  set(at 0)
  while(at LESS size)
    file(READ "${tar}" header OFFSET ${at} LIMIT 512 HEX)
    if(header MATCHES "^(00)+$")
      break()  # the end: blocks of zeros
    endif()
    string(SUBSTRING "${header}" 312 2 type)  # byte 156
    string(SUBSTRING "${header}" 248 22 octal_size)  # bytes 124-134
    # The size, 11 octal digits in ASCII.
    set(entry_size 0)
    foreach(digit_at RANGE 0 20 2)
      string(SUBSTRING "${octal_size}" ${digit_at} 2 digit)
      if(digit MATCHES "^3[0-7]$")
        string(SUBSTRING "${digit}" 1 1 digit)
        math(EXPR entry_size "${entry_size} * 8 + ${digit}")
      endif()
    endforeach()
    math(EXPR data "${at} + 512")
    if(type STREQUAL "78" OR type STREQUAL "67")  # "x", "g": pax records
      file(READ "${tar}" records OFFSET ${data} LIMIT ${entry_size})
      if(records MATCHES " (uid|gid|uname|gname)=")
        message(FATAL_ERROR "${tar}: a pax header names an owner")
      endif()
    endif()
    math(EXPR field "${at} + 108")
    text_into("${tar}" ${field} "000000 ")
    math(EXPR field "${at} + 115")
    zeroes_into("${tar}" ${field} 1)
    math(EXPR field "${at} + 116")
    text_into("${tar}" ${field} "000000 ")
    math(EXPR field "${at} + 123")
    zeroes_into("${tar}" ${field} 1)
    math(EXPR field "${at} + 265")
    zeroes_into("${tar}" ${field} 64)  # uname and gname
    # The checksum: the sum of the header's bytes, its own 8 taken as
    # blanks, in six octal digits, a NUL and a blank.
    file(READ "${tar}" header OFFSET ${at} LIMIT 512 HEX)
    set(sum 256)  # 8 blanks
    foreach(byte RANGE 0 511)
      if(byte GREATER_EQUAL 148 AND byte LESS 156)
        continue()
      endif()
      math(EXPR digits_at "2 * ${byte}")
      string(SUBSTRING "${header}" ${digits_at} 2 digits)
      math(EXPR sum "${sum} + 0x${digits}")
    endforeach()
    set(checksum "")
    foreach(place RANGE 5)
      math(EXPR digit "${sum} % 8")
      math(EXPR sum "${sum} / 8")
      string(PREPEND checksum "${digit}")
    endforeach()
    math(EXPR field "${at} + 148")
    text_into("${tar}" ${field} "${checksum}")
    math(EXPR field "${at} + 154")
    zeroes_into("${tar}" ${field} 1)
    math(EXPR field "${at} + 155")
    text_into("${tar}" ${field} " ")
    math(EXPR at "${data} + (${entry_size} + 511) / 512 * 512")
  endwhile()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$")
    zip_owners_zeroed("${package}")
  elseif(package MATCHES "\\.tar\\.gz$")
    string(REGEX REPLACE "\\.gz$" "" tar "${package}")
    execute_process(COMMAND ${vidbinder_gzip} -d -c "${package}" OUTPUT_FILE "${tar}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot unpack ${package}")
    endif()
    tar_owners_zeroed("${tar}")
    execute_process(COMMAND ${vidbinder_gzip} -n -9 -c "${tar}" OUTPUT_FILE "${package}"
                    RESULT_VARIABLE failed)
    file(REMOVE "${tar}")
    if(failed)
      message(FATAL_ERROR "cannot pack ${package} again")
    endif()
  endif()
endforeach()
