-- Hand-run peer of bench/render/circles_bench.cpp (not run by the tests):
-- the same 2,000 filled circles of radius 8 with 24 segments per frame,
-- drawn with LOVE 11.4 into a 640 x 480 canvas, the GPU's work finished
-- each frame by a one-pixel read-back. Run headless with
--     xvfb-run -s "-screen 0 640x480x24" love bench/render/love_circles
-- It prints the mean milliseconds per frame over 200 frames and quits;
-- compare with BM_BatchCircles of circles_bench on the same machine and
-- driver (run that one under xvfb-run too, or on the offscreen driver).

local CIRCLES, RADIUS, SEGMENTS, FRAMES = 2000, 8, 24, 200
local centres, canvas
local frame, total = 0, 0

function love.load()
    love.window.setMode(640, 480, {vsync = 0})
    canvas = love.graphics.newCanvas(640, 480)
    local rng = love.math.newRandomGenerator(7)
    centres = {}
    for i = 1, CIRCLES do
        centres[i] = {rng:random(RADIUS, 640 - RADIUS), rng:random(RADIUS, 480 - RADIUS)}
    end
end

function love.draw()
    local start = love.timer.getTime()
    love.graphics.setCanvas(canvas)
    love.graphics.clear(0, 0, 0, 1)
    love.graphics.setColor(1, 1, 1, 1)
    for i = 1, CIRCLES do
        local c = centres[i]
        love.graphics.circle("fill", c[1], c[2], RADIUS, SEGMENTS)
    end
    love.graphics.setCanvas()
    canvas:newImageData(1, 1, 0, 0, 1, 1)
    total = total + (love.timer.getTime() - start)
    frame = frame + 1
    if frame == FRAMES then
        print(string.format("LOVE: %.2f ms per frame of %d filled circles", total / FRAMES * 1000, CIRCLES))
        love.event.quit()
    end
end
