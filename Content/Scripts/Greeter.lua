---@class Greeter : Script
Greeter = {
    ---@serialize
    greeting = "Hello from the Lua runtime",
    ---@serialize
    speed = 2.5,
    ---@serialize
    visits = 0,
    frames = 0,
}

-- The engine's log when the scripts can reach it, standard output otherwise.
local function Say(text)
    if Logging and Logging.Log then
        Logging.Log(text)
    else
        print(text)
    end
end

function Greeter:onStart()
    self.visits = self.visits + 1
    Say(string.format("Greeter: %s (visit %d, speed %.1f)", self.greeting, self.visits, self.speed))
end

function Greeter:onUpdate()
    self.frames = self.frames + 1
    if self.frames == 1 or self.frames % 600 == 0 then
        Say(string.format("Greeter: onUpdate frame %d", self.frames))
    end
end

function Greeter:onSceneChanged(scene)
    Say("Greeter: scene changed to " .. scene)
end
