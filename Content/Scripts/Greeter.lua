---@class Greeter : Script
Greeter = {
    ---@serialize
    greeting = "Hello from the Lua runtime",
    ---@serialize
    speed = 2.5,
    ---@serialize
    jumpSpeed = 940, -- world units per second upwards when a jump leaves the ground
    ---@serialize
    visits = 0,
    frames = 0,
    walk = 0, -- -1 left, 1 right, 0 standing
    jump = false, -- a jump asked for since the last fixed step
    depth = 0, -- how deep the body stood in what holds it up, at the last collision step
}

-- The player's script: it greets, counts the visits in the local save document, walks its body
-- left and right on the arrow keys and the gamepad's directional pad, jumps on the action "Jump"
-- (config.cfg binds it to space and the gamepad's A button) while it stands on something, makes a noise with each stride
-- on the ground, and switches between the two scenes on F2 or the gamepad's Start button (keys that
-- typing into the console never presses). Gravity, the floor, the walls and the gate are the physics
-- system's: the script moves the body a step's walk at a time and gives it a jump's velocity.

-- Gamepad buttons of joystick 0 are input codes 350 + the button (standard layout).
local PAD_START, PAD_RIGHT, PAD_LEFT = 357, 362, 364
local SCENES = { mainscene = "Cellar", cellar = "MainScene" }
local PIXELS_PER_SPEED = 160 -- world units per second for each unit of `speed`
local STRIDE = 96 -- world units between two footstep noises, and how far one carries
-- A body resting on the ground stays inside it (0.1, and deeper on a crate that its weight presses
-- down or that is squeezed against something), and the contact takes away any velocity along it,
-- upwards too: a jump first lifts the body by the depth of its deepest upward contact of the last
-- step (its own, and those a crate reports) and this much more.
local JUMP_CLEARANCE = 1

-- One visit is one run of the game: starting a scene again (F5) or switching scenes (F2) is not
-- another. The Lua state lives as long as the game, so a global remembers it across scenes.
GreeterVisitCounted = GreeterVisitCounted or false

local function Say(text)
    Logging.Log(text)
end

-- Down at this fixed step. A tap that a slow frame saw only as a press counts as down for the
-- first few steps of that frame, a held key for all of them: each walks about as long as it was held.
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
    if not GreeterVisitCounted then
        GreeterVisitCounted = true
        Save.SetInt("visits", Save.GetInt("visits", 0, false) + 1, false)
    end
    self.visits = Save.GetInt("visits", 0, false)
    Say(string.format("Greeter: %s in %s (visit %d, speed %.1f)", self.greeting, SceneSystem.ActiveScene(),
        self.visits, self.speed))
end

function Greeter:onUpdate()
    self.frames = self.frames + 1
    if self.frames == 1 or self.frames % 600 == 0 then
        Say(string.format("Greeter: onUpdate frame %d", self.frames))
    end

    -- Read here, where key presses are seen; the body is driven at the fixed step.
    if Input.IsActionPressed("Jump") then
        self.jump = true
    end

    -- Footsteps carry: every stride walked on the ground is a noise that hearing characters nearby
    -- notice.
    local transform = self.entity:GetTransform()
    local body = self.entity:GetPhysics()
    if transform and body then
        local p = transform.position
        local moved = math.abs(p.x - (self.lastX or p.x))
        self.lastX = p.x
        if body.isGrounded then
            self.walked = (self.walked or 0) + moved
            if self.walked >= STRIDE then
                self.walked = 0
                AI.ReportNoise(self.entity, vec2(p.x, p.y), STRIDE, 1, "footsteps")
            end
        end
    end

    if Input.IsKeyPressed(Input.KEY_F2) or Input.IsKeyPressed(PAD_START) then
        local target = SCENES[SceneSystem.ActiveScene()] or "MainScene"
        SceneSystem.LoadScene(target)
        Say("Greeter: switching to " .. target)
        SceneSystem.SwitchScene(target)
    end
end

-- Every fixed step, before the collision step. The walk moves the body rather than setting its
-- velocity: a contact takes away the velocity along it both ways, so a side touch (a crate's
-- edge, a sliver of overlap that rounding leaves) would hold a walk away from it too. The
-- collision step then pushes the body back out of whatever the step walked it into.
function Greeter:onFixedUpdate()
    local transform = self.entity:GetTransform()
    local body = self.entity:GetPhysics()
    if not (transform and body) then
        return
    end
    self.walk = Axis(Held(Input.KEY_LEFT, PAD_LEFT), Held(Input.KEY_RIGHT, PAD_RIGHT))
    local step = vec3(self.walk * self.speed * PIXELS_PER_SPEED * Time.fixedDeltaTime, 0, 0)
    local velocity = body.velocity
    velocity.x = 0
    -- A crate holds it up through a contact of its own, which only the crate's script hears and
    -- which leaves the body ungrounded (only the first body of a contact is grounded by its push).
    local id = self.entity.ID
    local heldUp = CrateHeldUp and CrateHeldUp[id] or 0
    if CrateHeldUp then
        CrateHeldUp[id] = nil
    end
    if self.jump and (body.isGrounded or heldUp > 0) then
        step.y = math.max(self.depth or 0, heldUp) + JUMP_CLEARANCE
        velocity.y = self.jumpSpeed
    end
    if step.x ~= 0 or step.y ~= 0 then
        -- Through the global position, which the collision step reads at once.
        transform.GlobalPosition = transform.GlobalPosition + step
    end
    self.jump = false
    self.depth = 0
end

-- The deepest upward contact of the step (the vector before the response shared it out).
function Greeter:onCollision(info)
    local push = info.MTV
    if push.y > 0 and push.y > math.abs(push.x) then
        self.depth = math.max(self.depth or 0, push.y)
    end
end

function Greeter:onSceneChanged(scene)
    Say("Greeter: scene changed to " .. scene)
end
