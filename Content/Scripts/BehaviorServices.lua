-- Services of the behaviour trees: one global table per service, named by its "FunctionName",
-- with tick(self, blackboard), run while the node that carries it is active.
--
-- This file is also run on its own to find its global tables: its top level only defines tables
-- and functions. Its class table is empty; the asset loader wants one in every script.
---@class BehaviorServices : Script
BehaviorServices = {}

-- Writes the position of the post the guard heads for into the blackboard's "Post".
ChoosePost = {
    height = 0,
}

function ChoosePost:tick(bb)
    if bb == nil or not bb:HasEntry("Post") or GuardPosts == nil then
        return
    end
    local index = bb:HasEntry("PostIndex") and bb:GetInt("PostIndex") or 1
    local x = GuardPosts.points[index] or GuardPosts.points[1]
    bb:SetVector("Post", vec2(x, self.height))
end
