# Warnings every target of ours compiles with.
add_library(zelmar_warnings INTERFACE)
target_compile_options(zelmar_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2)
