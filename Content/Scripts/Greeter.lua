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

-- The player's script: it greets, counts the visits in the local save document, walks on the
-- arrow keys and the gamepad's directional pad (its footsteps are noises), and switches between
-- the two scenes on F2 or the gamepad's Start button (keys that typing into the console never
-- presses).

-- Gamepad buttons of joystick 0 are input codes 350 + the button (standard layout).
local PAD_START, PAD_UP, PAD_RIGHT, PAD_DOWN, PAD_LEFT = 357, 361, 362, 363, 364
local SCENES = { mainscene = "Cellar", cellar = "MainScene" }
local PIXELS_PER_SPEED = 160 -- world units per second for each unit of `speed`
local STRIDE = 96 -- world units between two footstep noises, and how far one carries

local function Say(text)
    Logging.Log(text)
end

local function Held(...)
    for _, code in ipairs({ ... }) do
        if Input.IsKeyDown(code) then
            return true
        end
    end
    return false
end

local function Axis(negative, positive)
    return (positive and 1 or 0) - (negative and 1 or 0)
end

function Greeter:onStart()
    self.visits = Save.GetInt("visits", 0, false) + 1
    Save.SetInt("visits", self.visits, false)
    Say(string.format("Greeter: %s in %s (visit %d, speed %.1f)", self.greeting, SceneSystem.ActiveScene(),
        self.visits, self.speed))
end

function Greeter:onUpdate()
    self.frames = self.frames + 1
    if self.frames == 1 or self.frames % 600 == 0 then
        Say(string.format("Greeter: onUpdate frame %d", self.frames))
    end

    local transform = self.entity:GetTransform()
    if transform then
        local x = Axis(Held(Input.KEY_LEFT, PAD_LEFT), Held(Input.KEY_RIGHT, PAD_RIGHT))
        local y = Axis(Held(Input.KEY_DOWN, PAD_DOWN), Held(Input.KEY_UP, PAD_UP))
        local step = self.speed * PIXELS_PER_SPEED * Time.deltaTime
        local p = transform.position
        p.x = p.x + x * step
        p.y = p.y + y * step
        -- Footsteps carry: every stride walked is a noise that hearing characters nearby notice.
        self.walked = (self.walked or 0) + math.abs(x * step) + math.abs(y * step)
        if self.walked >= STRIDE then
            self.walked = 0
            AI.ReportNoise(self.entity, vec2(p.x, p.y), STRIDE, 1, "footsteps")
        end
    end

    if Input.IsKeyPressed(Input.KEY_F2) or Input.IsKeyPressed(PAD_START) then
        local target = SCENES[SceneSystem.ActiveScene()] or "MainScene"
        SceneSystem.LoadScene(target)
        Say("Greeter: switching to " .. target)
        SceneSystem.SwitchScene(target)
    end
end

function Greeter:onSceneChanged(scene)
    Say("Greeter: scene changed to " .. scene)
end
