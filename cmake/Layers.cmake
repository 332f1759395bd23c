# The layer table: every library of the project, its layer, and the Qt modules
# it may link. A library may depend only on libraries of lower layers; the
# configure step (torvane_check_layers) refuses anything else. Executables
# (app/, tools/, bench/, tests) sit above every layer and are not checked.
#
#              library       layer  Qt modules allowed
torvane_layer(foundation      0)
torvane_layer(texts           0)
torvane_layer(platform        0)
torvane_layer(viewport        1)
torvane_layer(render          1)
torvane_layer(io              2)
torvane_layer(torvane_testing 2)
torvane_layer(scene           3)
torvane_layer(interaction     4)
torvane_layer(document        4)
torvane_layer(display         5     Gui)
torvane_layer(platform_qt     5     Gui Widgets)
torvane_layer(display_gl      6     Gui OpenGL)
torvane_layer(ui              7     Gui Widgets OpenGL OpenGLWidgets)
# Libraries of the executables' own folders.
torvane_layer(render_tool     8)
torvane_layer(dump_primitives_lib 8)
