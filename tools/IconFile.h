#pragma once

// Windows icon files (.ico) holding one picture per size, written byte for
// byte (no Windows header): the program's icon is made from its artwork when
// the program is built.

#include <cstdint>
#include <vector>

// One picture of an icon, `size` x `size` pixels, and its image as the file
// stores it: a whole PNG file, or what IconBitmap makes.
struct IconImage {
    int size = 0;  // 1 to 256
    std::vector<std::uint8_t> data;
};

// A pixel 0xAARRGGBB with premultiplied colour, with straight colour: what
// icon bitmaps and PNG files hold.
std::uint32_t Unpremultiplied(std::uint32_t pixel);

// The image of a 32-bit icon bitmap: its BITMAPINFOHEADER (the height
// doubled, counting the mask), the pixels bottom row first as B, G, R, A with
// straight alpha, then the 1-bit mask, set where a pixel is fully
// transparent, its rows bottom first and padded to 4 bytes. `pixels` are
// size x size 0xAARRGGBB with straight alpha, top row first. Empty when the
// size is out of range or the pixels do not fit it.
std::vector<std::uint8_t> IconBitmap(int size, const std::vector<std::uint32_t>& pixels);

// The icon file: its header, one directory entry per image in the order
// given (32 bits a pixel), and the images one after another. Empty when
// there is no image, an image is empty or a size is out of range.
std::vector<std::uint8_t> IconFile(const std::vector<IconImage>& images);
