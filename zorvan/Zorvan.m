% ZORVAN  One-way propagation loss over a terrain path, on a range-height grid.
%
%   L = Zorvan(ht, pol, f, M, terrain, K, levh, levm, xmax, zmax, Nr, Nc)
%
%   Near the ground the field is marched in range with a split-step (FFT)
%   propagator through the refracting troposphere; higher up it is the sum
%   of the direct and the ground-reflected ray over the curved Earth. The
%   antenna is isotropic and the sea surface flat.
%
%   Threads: the march runs on RADIOPROP_THREADS threads when that
%   environment variable is set (a positive integer, at most 4096; anything
%   else is an error naming it), otherwise on the cores that other work
%   leaves free when the call starts (each range plane is eight short
%   jobs that wait for their slowest thread, so a thread without a core of
%   its own slows every job). The result is the
%   same to the last bit for every thread count. It is read at each call:
%   setenv('RADIOPROP_THREADS', '4') before the call, or set it before
%   Octave or MATLAB starts.
%
%   Inputs
%     ht       transmitting antenna height, m, on the datum of the terrain
%              heights; above the ground at range 0
%     pol      polarisation: 1 horizontal, 2 vertical (truncated toward zero,
%              so 1.9 is 1); any other value is an error
%     f        carrier frequency, MHz (wavelength 300/f m), from 1 MHz to
%              100 GHz (1 to 100000): the model has neither the ionosphere
%              nor the absorption of the air's gases
%     M        number of terrain points, at least 2
%     terrain  5 x M (or the same 5*M values as one vector, point after
%              point), one column per point in order of increasing range:
%              ground range (m; only the first may be 0), terrain height (m),
%              conductivity (S/m), relative permittivity, rms roughness (m).
%              Heights below 1e-4 m on both ends of a segment make it sea.
%     K        number of refractivity levels, at least 2
%     levh     K values: levh(1) is the evaporation-duct height (m),
%              levh(2:K) the heights of levels 2..K (m), increasing from
%              level 1, which lies at 0 m (so levh(2) > 0)
%     levm     K values: modified refractivity at each level, M-units
%     xmax     ground range of the last grid row, m, above 0 and at most
%              20037508 (half the Earth's circumference)
%     zmax     height of the last grid column, m, above 0 and at most 50000
%              (the top of the stratosphere)
%     Nr, Nc   number of ranges (rows) and heights (columns), each at least 2
%
%   Output
%     L        Nr x Nc loss in dB; row j at range (j-1)*xmax/(Nr-1), column i
%              at height (i-1)*zmax/(Nc-1). 260 on and below the ground,
%              otherwise between 0 and 246, or NaN where the model gives no
%              number (above a ground with zero conductivity and zero
%              permittivity). NaN is never stored as a loss of 0 dB.
%
%   Every input must be finite. An antenna on or below the ground at range 0,
%   or so close to rising ground that its reference point (lambda/(4 pi)
%   away at its own height) lies in the terrain, is an error: raise it by a
%   centimetre or more. Ctrl-C stops the call.
%
%   Accuracy (checked over a smooth sea, 4 S/m, permittivity 70, 0.118
%   M-units per metre): in the line of sight the marched field follows the
%   direct plus sea-reflected ray within 0.2 dB (horizontal) and 1.3 dB
%   (vertical) away from interference nulls; beyond the horizon it follows
%   smooth-Earth diffraction within 1 dB (1 and 3 GHz, 10 and 30 m antennas,
%   both polarisations); raising zmax from 30 to 120 m changes the loss at
%   the same points by at most 0.18 dB (away from nulls, below 220 dB).
%   These hold at every grid point: a grid row between two range planes of
%   the march is advanced from the plane before it by a step of its own
%   (checked at every lobe point from 1 to 6 km, 1 to 10 GHz, 10 to 30 m
%   antennas: within 1 dB horizontal, 2 dB vertical, of the two rays).
%
%   Example: 10 GHz over 30 km of sea with a 20 m evaporation duct
%     sea = [0 30000; 0 0; 4 4; 70 70; 0 0];
%     L = Zorvan(10, 1, 10000, 2, sea, 4, [20 50 200 1000], [330 335.9 353.6 448], 30000, 30, 61, 31);
%     imagesc(0:30, (0:60) * 0.5, L); xlabel('height (m)'); ylabel('range (km)'); colorbar
