#pragma once

// JSON numbers are doubles: a float widened as it is ("0.3f" is 0.30000001192092896) is written
// with digits the user never typed. A float goes into a document as the double that reads as its
// shortest decimal, which reads back to the same float.
namespace FloatText
{
    // The double whose shortest decimal is the float's (0.3f gives 0.3). Not-a-number and the
    // infinities are widened as they are.
    double AsDouble(float value);
}
