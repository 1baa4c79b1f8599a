-- Hand-run peer of bench/render/quads_bench.cpp (not run by the tests): the
-- same 10,000 16 x 16 quads of one 32 x 32 texture per frame, drawn with
-- LOVE 11.4 into a 640 x 480 canvas, the GPU's work finished each frame by a
-- one-pixel read-back. Run headless with
--     xvfb-run -s "-screen 0 640x480x24" love bench/render/love_quads
-- It prints the mean milliseconds per frame over 200 frames and quits;
-- compare with BM_BatchQuads of quads_bench on the same machine and driver.

local QUADS, SIDE, FRAMES = 10000, 16, 200
local positions, image, canvas, quad
local frame, total = 0, 0

function love.load()
    love.window.setMode(640, 480, {vsync = 0})
    local data = love.image.newImageData(32, 32)
    data:mapPixel(function(x, y) return ((x * 7) % 256) / 255, ((y * 7) % 256) / 255, 0.5, 1 end)
    image = love.graphics.newImage(data)
    canvas = love.graphics.newCanvas(640, 480)
    local rng = love.math.newRandomGenerator(5)
    positions = {}
    for i = 1, QUADS do
        positions[i] = {rng:random(0, 640 - 17), rng:random(0, 480 - 17)}
    end
end

function love.draw()
    local start = love.timer.getTime()
    love.graphics.setCanvas(canvas)
    love.graphics.clear(0, 0, 0, 1)
    for i = 1, QUADS do
        local p = positions[i]
        love.graphics.draw(image, p[1], p[2], 0, SIDE / 32, SIDE / 32)
    end
    love.graphics.setCanvas()
    canvas:newImageData(1, 1, 0, 0, 1, 1)
    total = total + (love.timer.getTime() - start)
    frame = frame + 1
    if frame == FRAMES then
        print(string.format("LOVE: %.2f ms per frame of %d textured quads", total / FRAMES * 1000, QUADS))
        love.event.quit()
    end
end
