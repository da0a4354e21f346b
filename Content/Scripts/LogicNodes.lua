-- Logic nodes of the behaviour trees: one global table per node, named by the node's "LogicName",
-- with the functions enter, tick and exit. Each receives its own table, the owner (an Entity) and
-- the tree's blackboard (nil when the tree has none or scripts cannot reach it yet). tick returns
-- 0 (Failure), 1 (Running) or 2 (Success).
--
-- This file is also run on its own to find its global tables: its top level only defines tables
-- and functions. Its class table is empty; the asset loader wants one in every script.
---@class LogicNodes : Script
LogicNodes = {}

-- The guard's posts, as world x positions along its walkway; shared with BehaviorServices.lua.
GuardPosts = {
    points = { -300, 220 },
    -- per owner (Entity.ID): the index of the post it heads for
    current = {},
}

local FAILURE, RUNNING, SUCCESS = 0, 1, 2

local function PostIndex(e, bb)
    if bb ~= nil and bb:HasEntry("PostIndex") then
        local index = bb:GetInt("PostIndex")
        if index >= 1 then
            return index
        end
    end
    return GuardPosts.current[e.ID] or 1
end

local function SetPostIndex(e, bb, index)
    GuardPosts.current[e.ID] = index
    if bb ~= nil and bb:HasEntry("PostIndex") then
        bb:SetInt("PostIndex", index)
    end
end

-- Where the guard heads: the blackboard's "Post" once a service has chosen it, else the post by index.
local function TargetX(e, bb)
    if bb ~= nil and bb:HasEntry("Post") then
        local post = bb:GetVector("Post")
        if post.x ~= 0 then
            return post.x
        end
    end
    return GuardPosts.points[PostIndex(e, bb)]
end

-- The owner's transform when scripts can move it, else nil (the walk then only counts its steps).
local function TransformOf(e)
    if e.GetTransform == nil then
        return nil
    end
    local transform = e:GetTransform()
    if transform == nil or transform.position == nil then
        return nil
    end
    return transform
end

-- Walks towards the current post at a steady speed, whatever the frame rate (the node ticks every
-- frame, and each tick covers the frame's time).
GuardWalkToPost = {
    speed = 240, -- world units per second
    -- per owner: the way walked so far, for owners that cannot move yet
    walked = {},
}

function GuardWalkToPost:enter(e, bb)
    self.walked[e.ID] = 0
end

function GuardWalkToPost:tick(e, bb)
    local target = TargetX(e, bb)
    local stride = self.speed * Time.deltaTime
    local transform = TransformOf(e)
    if transform == nil then
        -- Without a transform to move, the walk takes as long as the way between posts would.
        local walked = (self.walked[e.ID] or 0) + stride
        self.walked[e.ID] = walked
        local span = math.abs(GuardPosts.points[#GuardPosts.points] - GuardPosts.points[1])
        return walked >= span and SUCCESS or RUNNING
    end
    local x = transform.position.x
    local distance = target - x
    if math.abs(distance) <= stride then
        transform.position.x = target
        return SUCCESS
    end
    transform.position.x = x + (distance > 0 and stride or -stride)
    if transform.scale ~= nil then
        transform.scale.x = math.abs(transform.scale.x) * (distance > 0 and 1 or -1)
    end
    return RUNNING
end

function GuardWalkToPost:exit(e, bb)
    self.walked[e.ID] = nil
end

-- Turns to the other post.
GuardNextPost = {}

function GuardNextPost:enter(e, bb) end

function GuardNextPost:tick(e, bb)
    local index = PostIndex(e, bb) + 1
    if index > #GuardPosts.points then
        index = 1
    end
    SetPostIndex(e, bb, index)
    return SUCCESS
end

function GuardNextPost:exit(e, bb) end
