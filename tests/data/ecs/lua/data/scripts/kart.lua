properties = {
    laps = 3,
    grip = 0.5,
    target = "ecs::Entity",
    label = "fast",
    boosted = false,
    whole = "7",
    wide = 1e10,
}

function onAttach() table.insert(_G.calls, "attach") end
function onStart() table.insert(_G.calls, "start") end
function onStop() table.insert(_G.calls, "stop") end
function onDetach() table.insert(_G.calls, "detach") end
function onUpdate(dt) table.insert(_G.calls, "update " .. dt) end
function onBroken() error("broken handler") end
