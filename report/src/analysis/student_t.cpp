#include "student_t.hpp"

#include <cmath>
#include <stdexcept>

namespace kexbench::report {
namespace {

// Continued fraction of the regularized incomplete beta function (modified Lentz method).
double incomplete_beta_fraction(double a, double b, double x) {
    constexpr double kTiny = 1e-300;
    constexpr double kEpsilon = 1e-15;
    double c = 1, d = 1 - (a + b) * x / (a + 1);
    if (std::fabs(d) < kTiny) d = kTiny;
    d = 1 / d;
    double result = d;
    for (int m = 1; m <= 500; ++m) {
        const double even = m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
        d = 1 + even * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1 + even / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        result *= d * c;
        const double odd = -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
        d = 1 + odd * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1 + odd / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        const double step = d * c;
        result *= step;
        if (std::fabs(step - 1) < kEpsilon) break;
    }
    return result;
}

double regularized_incomplete_beta(double a, double b, double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    const double log_front =
        std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x);
    if (x < (a + 1) / (a + b + 2))
        return std::exp(log_front) * incomplete_beta_fraction(a, b, x) / a;
    return 1 - std::exp(log_front) * incomplete_beta_fraction(b, a, 1 - x) / b;
}

// P(T <= t) for t >= 0.
double upper_half_cdf(double t, double df) {
    return 1 - 0.5 * regularized_incomplete_beta(df / 2, 0.5, df / (df + t * t));
}

}  // namespace

double student_t_quantile(double probability, double degrees_of_freedom) {
    if (!(probability > 0 && probability < 1) || !(degrees_of_freedom > 0))
        throw std::invalid_argument("student_t_quantile: probability or degrees out of range");
    if (probability < 0.5) return -student_t_quantile(1 - probability, degrees_of_freedom);
    // The CDF rises monotonically: bisect on a bracket wide enough for one degree of freedom.
    double low = 0, high = 1;
    while (upper_half_cdf(high, degrees_of_freedom) < probability) high *= 2;
    for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
        const double middle = (low + high) / 2;
        (upper_half_cdf(middle, degrees_of_freedom) < probability ? low : high) = middle;
    }
    return (low + high) / 2;
}

double two_sided_critical_value(double degrees_of_freedom) {
    return student_t_quantile(1 - (1 - kConfidenceLevel) / 2, degrees_of_freedom);
}

}  // namespace kexbench::report
