# Compiler settings shared by every target of the project.
add_library(marlow2_settings INTERFACE)
target_compile_options(marlow2_settings INTERFACE
    -Wall -Wextra -Wnon-virtual-dtor -Wno-unused-parameter)
target_compile_definitions(marlow2_settings INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_USE_QSTRINGBUILDER)

# The program's own code (the two libraries and the executable) is held to stricter rules:
# no old-style casts, no local that hides a member or an outer name, and no implicit
# conversion from a C string to a QString (every such text says whether it is Latin-1 or
# UTF-8). Tests and tools build without them.
add_library(marlow2_strict INTERFACE)
target_compile_options(marlow2_strict INTERFACE -Wold-style-cast -Wshadow)
target_compile_definitions(marlow2_strict INTERFACE QT_NO_CAST_FROM_ASCII)

if(MARLOW2_SANITIZE)
    target_compile_options(marlow2_settings INTERFACE
        -Werror -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    target_compile_definitions(marlow2_settings INTERFACE
        QT_FORCE_ASSERTS _GLIBCXX_ASSERTIONS)
    target_link_options(marlow2_settings INTERFACE -fsanitize=address,undefined)
endif()
