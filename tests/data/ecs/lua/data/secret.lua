-- Outside the scripts folder: no script name may reach it.
_G.secretLoaded = true
