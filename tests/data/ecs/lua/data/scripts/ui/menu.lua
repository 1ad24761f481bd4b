_G.menuLoads = (_G.menuLoads or 0) + 1
title = "Menu"
