# Chooses the library behind crypto_x25519_public_key and crypto_key_exchange.
# Sets KEXBENCH_CRYPTO_BACKEND (monocypher3, monocypher4, sodium or openssl),
# KEXBENCH_CRYPTO_VERSION and the imported target kexbench::crypto_dependency. OpenSSL is chosen
# only by name: auto keeps to the libraries built for this interface.
set(KEXBENCH_CRYPTO auto CACHE STRING "Crypto backend: auto, monocypher, sodium or openssl")
set_property(CACHE KEXBENCH_CRYPTO PROPERTY STRINGS auto monocypher sodium openssl)
if(NOT KEXBENCH_CRYPTO MATCHES "^(auto|monocypher|sodium|openssl)$")
  message(FATAL_ERROR
    "KEXBENCH_CRYPTO must be auto, monocypher, sodium or openssl, not '${KEXBENCH_CRYPTO}'")
endif()

# pkg-config also searches <prefix>/lib/pkgconfig of every CMAKE_PREFIX_PATH entry (variable or
# environment), so a library installed under a prefix is found by either route.
set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH ON)
find_package(PkgConfig QUIET)
include(CheckCXXSourceCompiles)

# "X.Y.Z" from the "// Monocypher version X.Y.Z" line at the top of monocypher.h, or "unknown".
function(_kexbench_monocypher_header_version header_dirs out_var)
  find_path(header_dir monocypher.h HINTS ${header_dirs} NO_CACHE)
  set(version "unknown")
  if(header_dir)
    file(STRINGS "${header_dir}/monocypher.h" line LIMIT_INPUT 1024 LIMIT_COUNT 1
         REGEX "^// Monocypher version [0-9]")
    if(line)
      string(REGEX REPLACE "^// Monocypher version ([^ \t\r\n]+).*" "\\1" version "${line}")
    endif()
  endif()
  set(${out_var} "${version}" PARENT_SCOPE)
endfunction()

# Whether the program links against the Monocypher found; the result is not cached, so that a
# changed prefix is tested again.
function(_kexbench_monocypher_links result_var source)
  unset(${result_var} CACHE)
  check_cxx_source_compiles("#include <monocypher.h>\n${source}" ${result_var})
  set(${result_var} "${${result_var}}" PARENT_SCOPE)
  unset(${result_var} CACHE)
endfunction()

function(_kexbench_find_monocypher)
  # Found paths are cached; when the places to look change, look again.
  set(search_places "PKG_CONFIG_PATH=$ENV{PKG_CONFIG_PATH} CMAKE_PREFIX_PATH=$ENV{CMAKE_PREFIX_PATH};${CMAKE_PREFIX_PATH}")
  if(NOT search_places STREQUAL "${KEXBENCH_MONOCYPHER_SEARCH_PLACES}")
    unset(MONOCYPHER_FOUND CACHE)
    unset(MONOCYPHER_HEADER_DIR CACHE)
    unset(MONOCYPHER_LIBRARY CACHE)
    get_cmake_property(cached CACHE_VARIABLES)
    list(FILTER cached INCLUDE REGEX "^pkgcfg_lib_MONOCYPHER_")
    foreach(variable IN LISTS cached)
      unset(${variable} CACHE)
    endforeach()
  endif()
  set(KEXBENCH_MONOCYPHER_SEARCH_PLACES "${search_places}" CACHE INTERNAL "")
  set(found FALSE)
  if(PkgConfig_FOUND)
    pkg_check_modules(MONOCYPHER QUIET IMPORTED_TARGET GLOBAL monocypher)
    if(MONOCYPHER_FOUND)
      add_library(kexbench::crypto_dependency ALIAS PkgConfig::MONOCYPHER)
      set(include_dirs ${MONOCYPHER_INCLUDE_DIRS})
      set(libraries ${MONOCYPHER_LINK_LIBRARIES})
      set(version "${MONOCYPHER_VERSION}")
      set(found TRUE)
    endif()
  endif()
  if(NOT found)
    find_path(MONOCYPHER_HEADER_DIR monocypher.h)
    find_library(MONOCYPHER_LIBRARY monocypher)
    if(MONOCYPHER_HEADER_DIR AND MONOCYPHER_LIBRARY)
      add_library(kexbench_monocypher UNKNOWN IMPORTED GLOBAL)
      set_target_properties(kexbench_monocypher PROPERTIES
        IMPORTED_LOCATION "${MONOCYPHER_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${MONOCYPHER_HEADER_DIR}")
      add_library(kexbench::crypto_dependency ALIAS kexbench_monocypher)
      set(include_dirs ${MONOCYPHER_HEADER_DIR})
      set(libraries ${MONOCYPHER_LIBRARY})
      set(version "")
      set(found TRUE)
    endif()
  endif()
  if(NOT found)
    return()
  endif()
  if(NOT version)
    _kexbench_monocypher_header_version("${include_dirs}" version)
  endif()

  # Each release line is recognised by what the build calls: 3.x has crypto_key_exchange and
  # crypto_hchacha20; 4.x dropped crypto_key_exchange (rebuilt in the crypto layer) and renamed
  # HChaCha20 to crypto_chacha20_h. A library that fits neither stops the configuration rather
  # than being taken for one of them.
  set(CMAKE_REQUIRED_INCLUDES ${include_dirs})
  set(CMAKE_REQUIRED_LIBRARIES ${libraries})
  set(CMAKE_REQUIRED_QUIET ON)
  set(key [=[unsigned char k[32] = {0}; const unsigned char in[16] = {0};]=])
  _kexbench_monocypher_links(has_key_exchange
    "int main() { ${key} crypto_key_exchange(k, k, k); return k[0]; }")
  _kexbench_monocypher_links(has_3_interface
    "int main() { ${key} crypto_x25519_public_key(k, k); crypto_x25519(k, k, k);
                  crypto_hchacha20(k, k, in); crypto_key_exchange(k, k, k); return k[0]; }")
  _kexbench_monocypher_links(has_4_interface
    "int main() { ${key} crypto_x25519_public_key(k, k); crypto_x25519(k, k, k);
                  crypto_chacha20_h(k, k, in); return k[0]; }")
  if(has_3_interface)
    set(backend monocypher3)
  elseif(has_4_interface AND NOT has_key_exchange)
    set(backend monocypher4)
  else()
    message(FATAL_ERROR
      "Monocypher ${version} was found (headers: '${include_dirs}', library: '${libraries}'), "
      "but it fits neither release line kexbench builds on: 3.x (crypto_key_exchange, "
      "crypto_x25519_public_key, crypto_x25519 and crypto_hchacha20 link) nor 4.x "
      "(crypto_x25519_public_key, crypto_x25519 and crypto_chacha20_h link, crypto_key_exchange "
      "absent). Check the installation, or choose libsodium with -DKEXBENCH_CRYPTO=sodium. "
      "The failed test programs are in the configure logs under CMakeFiles.")
  endif()
  set(KEXBENCH_CRYPTO_BACKEND ${backend} PARENT_SCOPE)
  set(KEXBENCH_CRYPTO_VERSION "${version}" PARENT_SCOPE)
endfunction()

function(_kexbench_find_sodium)
  if(PkgConfig_FOUND)
    pkg_check_modules(SODIUM QUIET IMPORTED_TARGET GLOBAL libsodium)
    if(SODIUM_FOUND)
      add_library(kexbench::crypto_dependency ALIAS PkgConfig::SODIUM)
      set(KEXBENCH_CRYPTO_BACKEND sodium PARENT_SCOPE)
      set(KEXBENCH_CRYPTO_VERSION "${SODIUM_VERSION}" PARENT_SCOPE)
      return()
    endif()
  endif()
  find_path(SODIUM_HEADER_DIR sodium.h)
  find_library(SODIUM_LIBRARY sodium)
  if(SODIUM_HEADER_DIR AND SODIUM_LIBRARY)
    add_library(kexbench_sodium UNKNOWN IMPORTED GLOBAL)
    set_target_properties(kexbench_sodium PROPERTIES
      IMPORTED_LOCATION "${SODIUM_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${SODIUM_HEADER_DIR}")
    add_library(kexbench::crypto_dependency ALIAS kexbench_sodium)
    set(version "unknown")
    if(EXISTS "${SODIUM_HEADER_DIR}/sodium/version.h")
      file(STRINGS "${SODIUM_HEADER_DIR}/sodium/version.h" line
           REGEX "#define SODIUM_VERSION_STRING")
      string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" version "${line}")
    endif()
    set(KEXBENCH_CRYPTO_BACKEND sodium PARENT_SCOPE)
    set(KEXBENCH_CRYPTO_VERSION "${version}" PARENT_SCOPE)
  endif()
endfunction()

# OpenSSL 3 (libcrypto), whose X25519 is reached through EVP_PKEY key objects.
function(_kexbench_find_openssl)
  if(PkgConfig_FOUND)
    pkg_check_modules(LIBCRYPTO QUIET IMPORTED_TARGET GLOBAL libcrypto>=3)
  endif()
  if(NOT LIBCRYPTO_FOUND)
    message(FATAL_ERROR "KEXBENCH_CRYPTO=openssl, but pkg-config found no libcrypto of OpenSSL 3 "
                        "or later (Debian: libssl-dev)")
  endif()
  add_library(kexbench::crypto_dependency ALIAS PkgConfig::LIBCRYPTO)
  set(KEXBENCH_CRYPTO_BACKEND openssl PARENT_SCOPE)
  set(KEXBENCH_CRYPTO_VERSION "${LIBCRYPTO_VERSION}" PARENT_SCOPE)
endfunction()

unset(KEXBENCH_CRYPTO_BACKEND)
if(KEXBENCH_CRYPTO STREQUAL "openssl")
  _kexbench_find_openssl()
endif()
if(KEXBENCH_CRYPTO STREQUAL "auto" OR KEXBENCH_CRYPTO STREQUAL "monocypher")
  _kexbench_find_monocypher()
  if(KEXBENCH_CRYPTO STREQUAL "monocypher" AND NOT KEXBENCH_CRYPTO_BACKEND)
    message(FATAL_ERROR "KEXBENCH_CRYPTO=monocypher, but Monocypher was not found "
                        "(neither pkg-config 'monocypher' nor monocypher.h with libmonocypher)")
  endif()
endif()
if(NOT KEXBENCH_CRYPTO_BACKEND)
  _kexbench_find_sodium()
  if(NOT KEXBENCH_CRYPTO_BACKEND)
    message(FATAL_ERROR "No crypto backend found: install Monocypher or libsodium-dev")
  endif()
endif()

if(KEXBENCH_CRYPTO_BACKEND STREQUAL "sodium")
  set(KEXBENCH_CRYPTO_NAME "libsodium")
elseif(KEXBENCH_CRYPTO_BACKEND STREQUAL "openssl")
  set(KEXBENCH_CRYPTO_NAME "OpenSSL")
  # Its careful use keeps each party's key in a key object (crypto.hpp), which the party record
  # holds: every file that sees the record sees the same one.
  add_compile_definitions(KEXBENCH_CRYPTO_KEY_OBJECTS)
else()
  set(KEXBENCH_CRYPTO_NAME "Monocypher")
endif()
message(STATUS "kexbench crypto backend: ${KEXBENCH_CRYPTO_NAME} ${KEXBENCH_CRYPTO_VERSION} (${KEXBENCH_CRYPTO_BACKEND})")
