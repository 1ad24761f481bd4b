-- Start-up settings of the application shell.
name = "dashmoor-companion"
width = 1024
height = 768
renderer = { "gles2" }
framerate = 60
