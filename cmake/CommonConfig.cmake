# Compiler settings shared by every target of the project.
add_library(marlow2_settings INTERFACE)
target_compile_options(marlow2_settings INTERFACE
    -Wall -Wextra -Wnon-virtual-dtor -Wno-unused-parameter)
target_compile_definitions(marlow2_settings INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_USE_QSTRINGBUILDER)

if(MARLOW2_SANITIZE)
    target_compile_options(marlow2_settings INTERFACE
        -Werror -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    target_compile_definitions(marlow2_settings INTERFACE
        QT_FORCE_ASSERTS _GLIBCXX_ASSERTIONS)
    target_link_options(marlow2_settings INTERFACE -fsanitize=address,undefined)
endif()
