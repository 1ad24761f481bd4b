answer = 42
floorOfTwoAndAHalf = math.floor(2.5)
seesScripts = scripts ~= nil
ownEntry = scripts.globals
print("x")
