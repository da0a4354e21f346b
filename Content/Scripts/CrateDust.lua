---@class CrateDust : Script
CrateDust = {
    ---@serialize
    quietTime = 0.5, -- seconds without a contact before a new one raises dust again
    lastContact = -1,
}

-- How deep a crate held each body up at the last collision step, by entity ID. A crate is the
-- first collider of its own contact with a body it lands on or lies under, and only the first one's
-- script hears a contact: the body's script reads its depth here (the player's jump lifts it out of
-- every contact, or the contact would take the jump's velocity away).
CrateHeldUp = CrateHeldUp or {}

-- A scene's start gives its bodies new IDs: the entries of the last one go.
function CrateDust:onStart()
    CrateHeldUp = {}
end

function CrateDust:onUpdate() end

-- A resting crate touches the ground every fixed step: only a contact after a quiet spell (a
-- landing, a knock) raises a puff of dust.
function CrateDust:onCollision(info)
    local now = Time.timeSinceStartup
    if now - self.lastContact > self.quietTime then
        local dust = self.entity:GetParticleEmitter()
        if dust then
            dust:DoBurst()
        end
    end
    self.lastContact = now
    -- The second body is pushed against the separation vector: up when it points down.
    local push = info.MTV
    if push.y < 0 and -push.y > math.abs(push.x) then
        local id = info.ID2.ID
        CrateHeldUp[id] = math.max(CrateHeldUp[id] or 0, -push.y)
    end
end
