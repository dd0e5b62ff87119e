/*
 * Picks the ink from the low two bits alone, so index 5 gives the same magenta as 1.
 */
#include "colour_alphabet.h"

namespace stampgen {

Rgb inkOfColourIndex(int index) {
    switch (index & 3) {
        case 0:
            return {0, 255, 255};
        case 1:
            return {255, 0, 255};
        case 2:
            return {255, 255, 0};
        default:
            return kInk;
    }
}

}  // namespace stampgen
