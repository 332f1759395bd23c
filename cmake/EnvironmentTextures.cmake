# torvane_environment_textures(TARGET)
# Gives an executable that renders its Textures folder: the make_environment
# tool paints Environment_Sky.jpg and Environment_Sun.jpg into
# <the executable's folder>/Textures before the executable is built. Call it
# in the folder that creates the target, after creating it.
function(torvane_environment_textures target)
    get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT dir)
        set(dir "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
    set(textures "${dir}/Textures")
    add_custom_command(
        OUTPUT "${textures}/Environment_Sky.jpg" "${textures}/Environment_Sun.jpg"
        COMMAND make_environment "${textures}"
        DEPENDS make_environment
        COMMENT "Painting the environment pictures for ${target}"
        VERBATIM)
    add_custom_target(${target}_environment_textures
        DEPENDS "${textures}/Environment_Sky.jpg" "${textures}/Environment_Sun.jpg")
    add_dependencies(${target} ${target}_environment_textures)
endfunction()
