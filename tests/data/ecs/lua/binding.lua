-- The script side of the test binding: the event names and the hook that every handler entry of an
-- ecs::Lua component goes through. `subscribe` is the test's native function.
Ecs = { ATTACH = "ATTACH", DETACH = "DETACH", START = "START", STOP = "STOP", UPDATE = "UPDATE" }

registrations = {}

function registerHandlerInit(entity, event, handler)
    registrations[#registrations + 1] = { entity = entity, event = event, handler = handler }
    if event == "FAIL" then
        error("refused " .. tostring(event))
    end
    subscribe(entity, event, handler)
end
