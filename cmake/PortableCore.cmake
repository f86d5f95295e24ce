# The portable core must build unchanged with a compiler for another system:
# its sources include only the C++ standard library, the header-only
# libraries below and the core's own headers, and the target links nothing.
# tevrin_check_portable(<target> <folder>) fails the configure with each
# offending file:line.

# The headers of the C++20 standard library, the C library's <c...> forms
# among them.
set(TEVRIN_STANDARD_HEADERS
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
  concepts condition_variable coroutine deque exception execution filesystem format
  forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
  istream iterator latch limits list locale map memory memory_resource mutex new numbers
  numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
  string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype)

# Header-only libraries that build for Windows too ({fmt} 9 used header-only,
# utfcpp), as regular expressions over what stands between < and >.
set(TEVRIN_PORTABLE_LIBRARY_HEADERS "^fmt/[a-z_-]+\\.h$" "^utf8(/[a-z_]+)?\\.h$" "^utf8cpp/.+\\.h$")

# What the target may link: the project's flags (no library) and the
# header-only libraries' interface targets.
set(TEVRIN_PORTABLE_LINKS tevrin_options fmt::fmt-header-only utf8cpp utf8cpp::utf8cpp)

function(tevrin_check_portable target folder)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
    list(APPEND files ${path})
  endforeach()
  # A header no target lists is checked too: someone will include it.
  file(GLOB_RECURSE under_folder ${folder}/*.h ${folder}/*.hpp ${folder}/*.cpp ${folder}/*.cc)
  list(APPEND files ${under_folder})
  list(REMOVE_DUPLICATES files)

  set(faults)
  foreach(file IN LISTS files)
    cmake_path(IS_PREFIX folder ${file} NORMALIZE inside)
    if(NOT inside)
      list(APPEND faults "${file}: a source of ${target} outside ${folder}")
      continue()
    endif()
    file(READ ${file} text)
    # One list element a line: semicolons would split a line into several.
    string(REPLACE ";" ":" text "${text}")
    string(REGEX MATCHALL "[^\n]*\n" lines "${text}\n")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
        continue()
      endif()
      set(kind "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      if(kind STREQUAL "<")
        set(shown "<${header}>")
      else()
        set(shown "\"${header}\"")
      endif()
      set(allowed FALSE)
      if(kind STREQUAL "\"")
        # The core's own headers, named from src/ ("core/...") and there.
        if(header MATCHES "^core/" AND EXISTS "${folder}/../${header}")
          set(allowed TRUE)
        endif()
      elseif(header IN_LIST TEVRIN_STANDARD_HEADERS)
        set(allowed TRUE)
      else()
        foreach(pattern IN LISTS TEVRIN_PORTABLE_LIBRARY_HEADERS)
          if(header MATCHES "${pattern}")
            set(allowed TRUE)
          endif()
        endforeach()
      endif()
      if(NOT allowed)
        list(APPEND faults "${file}:${number}: includes ${shown}, which is not portable C++")
      endif()
    endforeach()
  endforeach()

  # The target's links, and what the allowed ones link in turn.
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${current} ${property})
      if(NOT links)
        continue()
      endif()
      foreach(link IN LISTS links)
        # A PRIVATE link of a static library shows in its interface this way.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" name "${link}")
        if(NOT name IN_LIST TEVRIN_PORTABLE_LINKS)
          list(APPEND faults "${current} links ${link} (${property}): the core links no library")
        elseif(TARGET ${name})
          get_target_property(type ${name} TYPE)
          if(NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND faults "${current} links ${name}, which is not header-only")
          else()
            list(APPEND pending ${name})
          endif()
        endif()
      endforeach()
    endforeach()
  endwhile()

  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "${target} must stay portable C++:\n  ${text}")
  endif()
endfunction()

# The core's tests must show that it needs no Qt: nothing in what `target`
# links, however deep, is a Qt library.
function(tevrin_check_links_no_qt target)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${current} ${property})
      if(NOT links)
        continue()
      endif()
      foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" name "${link}")
        if(name MATCHES "Qt[0-9]*(::|Core|Gui|Widgets|Test)")
          message(FATAL_ERROR "${target} links Qt (${name}, through ${current})")
        endif()
        if(TARGET ${name})
          list(APPEND pending ${name})
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
