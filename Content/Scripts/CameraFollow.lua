---@class CameraFollow : Script
CameraFollow = {
    ---@serialize
    target = "Player",
    ---@serialize
    stiffness = 4, -- share of the distance to its goal the camera closes per second
}

-- The camera of a scene: it becomes the main camera and follows the named entity, keeping the
-- framing the scene was laid out with (so the first frame is the scene as designed).

-- The main camera is forgotten on every scene switch: the scene's camera takes it again.
function CameraFollow:TakeOver()
    local camera = self.entity:GetCamera()
    if camera then
        camera:SetMainCamera()
    end
    local view = self.entity:GetTransform()
    self.followed = EntityManager.FindEntityByName(self.target)
    local followed = self.followed and self.followed:GetTransform()
    if view and followed then
        self.offset = view.GlobalPosition - followed.GlobalPosition
    end
end

function CameraFollow:onStart()
    self:TakeOver()
end

function CameraFollow:onUpdate()
    if Camera.GetMainCamera() == nil then
        self:TakeOver()
    end
    local view = self.entity:GetTransform()
    local followed = self.followed and self.followed:GetTransform()
    if not (view and followed and self.offset) then
        return
    end
    local goal = followed.GlobalPosition + self.offset
    local k = math.min(1, self.stiffness * Time.deltaTime)
    local p = view.position
    p.x = p.x + (goal.x - p.x) * k
    p.y = p.y + (goal.y - p.y) * k
end
