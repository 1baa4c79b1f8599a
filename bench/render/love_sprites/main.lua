-- Hand-run peer of bench/render/sprite_capacity_bench.cpp --capacity (not
-- run by the tests): the most 16 x 16 sprites of one image that a frame of
-- a 640 x 480 window holds at 60 frames per second, vsync off, each frame
-- presented and finished on the GPU by a one-pixel read-back of a canvas
-- the sprites are drawn into. Run with bench/render/sprites_at_60fps.sh,
-- or headless with
--     xvfb-run -s "-screen 0 640x480x24" love bench/render/love_sprites
-- It prints "LOVE: N sprites per frame at 60 fps" and quits.

local WIDTH, HEIGHT, SIDE = 640, 480, 16
local BUDGET = 1 / 60
local image, canvas

local function positions(count)
    local list, seed = {}, 5
    for i = 1, count do
        seed = (seed * 1664525 + 1013904223) % 4294967296
        local x = math.floor(seed / 256) % (WIDTH - SIDE) + SIDE / 2
        seed = (seed * 1664525 + 1013904223) % 4294967296
        local y = math.floor(seed / 256) % (HEIGHT - SIDE) + SIDE / 2
        list[i] = {x, y}
    end
    return list
end

local function frame(list)
    love.graphics.setCanvas(canvas)
    love.graphics.clear(0, 0, 0, 1)
    for i = 1, #list do
        local p = list[i]
        love.graphics.draw(image, p[1], p[2], 0, 1, 1, SIDE / 2, SIDE / 2)
    end
    love.graphics.setCanvas()
    love.graphics.draw(canvas)
    love.graphics.present()
    canvas:newImageData(1, 1, 0, 0, 1, 1)
end

local function meanFrame(count)
    local list = positions(count)
    for _ = 1, 5 do frame(list) end
    local start = love.timer.getTime()
    for _ = 1, 30 do frame(list) end
    return (love.timer.getTime() - start) / 30
end

function love.load()
    love.window.setMode(WIDTH, HEIGHT, {vsync = 0})
    local data = love.image.newImageData(SIDE, SIDE)
    data:mapPixel(function(x, y)
        local dx, dy = x * 2 - 15, y * 2 - 15
        local alpha = (dx * dx + dy * dy <= 225) and 1 or 0
        return (x * 16) / 255, (y * 16) / 255, 200 / 255, alpha
    end)
    image = love.graphics.newImage(data)
    canvas = love.graphics.newCanvas(WIDTH, HEIGHT)
end

function love.run()
    love.load()
    local low, high = 0, 256
    while meanFrame(high) <= BUDGET and high < 16777216 do
        low, high = high, high * 2
    end
    while high - low > math.max(math.floor(low / 50), 16) do
        local middle = low + math.floor((high - low) / 2)
        if meanFrame(middle) <= BUDGET then low = middle else high = middle end
    end
    print(string.format("LOVE: %d sprites per frame at 60 fps", low))
    return function() return 0 end
end
