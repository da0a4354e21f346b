---@class Gate : Script
Gate = {
    ---@serialize
    drop = 120,
    ---@serialize
    speed = 240,
    openY = 0,
    shut = false,
}

-- A portcullis on the "Gate" trigger channel: the guard's alarm drops it shut and the all-clear
-- raises it again.

function Gate:onStart()
    local transform = self.entity:GetTransform()
    self.openY = transform and transform.position.y or 0
    self.shut = false
end

-- The target function of the guard's trigger: the argument is true for the alarm.
function Gate:onAlarm(raised)
    self.shut = raised == true
end

function Gate:onUpdate()
    local transform = self.entity:GetTransform()
    if transform == nil then
        return
    end
    local target = self.shut and self.openY - self.drop or self.openY
    local p = transform.position
    local step = self.speed * Time.deltaTime
    if math.abs(target - p.y) <= step then
        p.y = target
    else
        p.y = p.y + (target > p.y and step or -step)
    end
end
