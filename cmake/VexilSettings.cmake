# The version and the settings shared by the Linux build and the Windows build of AdapterSheet
# (adaptersheet/windows), which is a project of its own. Read before project().
set(VEXIL_PROJECT_VERSION 1.1.0.0)
set(VEXIL_HOME_PAGE "https://vexil.example.org/toolset/index.html"
    CACHE STRING "Home page of the tool set, shown in window captions and report footers")
