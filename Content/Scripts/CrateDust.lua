---@class CrateDust : Script
CrateDust = {
    ---@serialize
    quietTime = 0.5, -- seconds without a contact before a new one raises dust again
    lastContact = -1,
}

function CrateDust:onStart() end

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
end
