---@class TorchFlicker : Script
TorchFlicker = {
    ---@serialize
    amount = 0.06, -- share of the light's intensity that comes and goes
    ---@serialize
    speed = 9,
}

-- A torch's light breathes around the intensity it was placed with; two waves out of step keep it
-- from looking regular, and each torch starts at its own point of the cycle.
function TorchFlicker:onStart()
    local light = GetLight(self.entity)
    self.base = light and light.intensity or 0
    self.phase = Random.RangeFloat(0, 10)
end

function TorchFlicker:onUpdate()
    local light = GetLight(self.entity)
    if not light then
        return
    end
    local t = Time.timeSinceStartup * self.speed + self.phase
    local wave = 0.6 * math.sin(t) + 0.4 * math.sin(2.7 * t + 1.3)
    light.intensity = self.base * (1 + self.amount * wave)
end
