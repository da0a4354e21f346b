---@class CameraFollow : Script
CameraFollow = {
    ---@serialize
    target = "Player",
    ---@serialize
    stiffness = 4, -- share of the distance to its goal the camera closes per second
    ---@serialize
    backdrop = "Sky", -- the entity whose sprite paints the scene: the view never shows past it
}

-- The camera of a scene: it becomes the main camera and follows the named entity, keeping the
-- framing the scene was laid out with (so the first frame is the scene as designed), but only as far
-- as the backdrop reaches: outside it nothing is painted, and the window would show black.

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
    local backdrop = EntityManager.FindEntityByName(self.backdrop)
    self.painted = backdrop and backdrop:GetTransform()
end

-- Half the view's size in world units: the window's corners taken back through the camera (its zoom
-- included).
local function HalfView()
    local size = Engine.GetResolution()
    local a = Camera.ScreenToWorld(vec2(0, 0))
    local b = Camera.ScreenToWorld(size)
    return math.abs(b.x - a.x) / 2, math.abs(b.y - a.y) / 2
end

-- The centre's range on one axis for a view of half size `half` over a backdrop from `low` to
-- `high`; a backdrop narrower than the view is centred.
local function Within(value, low, high, half)
    if high - low <= 2 * half then
        return (low + high) / 2
    end
    return math.max(low + half, math.min(high - half, value))
end

function CameraFollow:Bound(p)
    if not self.painted then
        return
    end
    local centre, extent = self.painted.GlobalPosition, self.painted.GlobalScale
    local hx, hy = HalfView()
    p.x = Within(p.x, centre.x - math.abs(extent.x), centre.x + math.abs(extent.x), hx)
    p.y = Within(p.y, centre.y - math.abs(extent.y), centre.y + math.abs(extent.y), hy)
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
    self:Bound(goal)
    local k = math.min(1, self.stiffness * Time.deltaTime)
    local p = view.position
    p.x = p.x + (goal.x - p.x) * k
    p.y = p.y + (goal.y - p.y) * k
    self:Bound(p)
end
