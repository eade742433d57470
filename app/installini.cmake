# Puts the shipped MERIDOLA.INI beside the executable unless one is there: the program keeps
# its settings in that file, and a rebuild must not take them away.
if(NOT EXISTS "${DESTINATION}")
    file(COPY_FILE "${SOURCE}" "${DESTINATION}")
endif()
