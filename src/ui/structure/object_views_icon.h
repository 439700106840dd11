#pragma once
// The 16 x 16 state images of class nodes, made from a class's icon.

#include <QImage>

namespace dorirav {

class TOMEClass;

// A 16 x 16 image of the same format: a larger source shrunk by averaging
// the source pixels that fall into each target pixel, a smaller one
// stretched by bilinear interpolation, then framed by a black one-pixel
// border. A null source gives a null image.
QImage MakeTreeIcon(const QImage& source);

// The tree image of a class: its icon bitmap made into a tree icon; a null
// image when the class has no readable icon.
QImage ClassTreeIcon(const TOMEClass& someClass);

}  // namespace dorirav
