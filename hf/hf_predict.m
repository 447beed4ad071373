% HF_PREDICT  Median HF field strength, power, noise, SNR, MUF and LUF of a link.
%
%   p = hf_predict(tx, rx, month, hour, ssn, f)
%   p = hf_predict(tx, rx, month, hour, ssn, f, opts)
%
%   Builds the climatological ionosphere along the great circle from tx to
%   rx (as plasma does), finds the propagation modes as traced rays that
%   land at the receiver (as pellac_link does, precise stepping; launch
%   elevations from the horizon, 0 degrees, then 0.5:0.5 degrees), and evaluates for
%   every mode the losses of the CCIR/ITU-R short-path method at the ray's
%   own geometry: free space over its group path, absorption at its 90 km
%   crossings, ground reflections, auroral and other losses and the "not
%   otherwise included" 9.14 dB. One mode per layer (E or F) and hop count:
%   the lowest low ray. Above the MUF of a hop count no ray lands, but the
%   monthly median field is not zero: the method's above-MUF mode is kept
%   there with its above-MUF loss, the ray-traced MUF standing for the basic
%   MUF. The rays are ordinary waves without a magnetic field: the F MUF of
%   n hops takes the method's term for the extraordinary wave,
%   (fH/2)(1 - D/(n dmax)) with each control point's fH, as the method's
%   basic MUF carries it (never below zero), and between the rays' own MUF
%   and that one the mode keeps the method's geometry without an above-MUF
%   loss. Where the
%   model's smooth E layer turns back the F rays of a path longer than
%   4000 km, the method (which screens only shorter paths) keeps its F mode
%   with its own geometry. The modes are summed in power; the noise is the method's
%   atmospheric (CCIR maps), man-made and galactic noise at the receiver.
%
%   Beyond 7000 km the method's long-path field takes over: one composite
%   field for the whole path from an upper reference frequency fM (the MUF
%   of hops of up to 4000 km at the control points dM/2 from the ends,
%   scaled by the method's K) and a lower one fL (absorption at the 90 km
%   crossings of hops of up to 3000 km), with the antennas' largest gains at
%   0 to 8 degrees. Between 7000 and 9000 km it is blended with the modes'
%   field (on the scale 10^(E/100)); from 9000 km it stands alone, the path
%   has no modes and muf is the smaller basic MUF of the two control points.
%
%   Inputs (real double):
%     tx, rx  [latitude longitude] of the transmitter and receiver, degrees
%             (north and east positive); 10 km to half the circumference
%             apart (not within 10 km of each other's antipode)
%     month   1 to 12 (the 15th of the month)
%     hour    universal time, hours, 0 to 24 (as plasma's hour and minute)
%     ssn     12-month smoothed sunspot number, 0 to 200, as plasma (the method holds
%             values above 160 at 160)
%     f       frequencies, MHz, from 1 to 100 (a vector), in either geometry
%     opts    struct of options (all optional):
%       power         transmitter power, dB(1 kW), -90 to 40 (1 uW to 10 MW;
%                     default 0: 1 kW)
%       tx_gain       transmitting antenna gain, dBi, -100 to 40: a constant
%                     (default 0), or gains by elevation with tx_elevation
%       tx_elevation  elevations of the tx_gain table, degrees, increasing
%                     in [0, 90], one per gain (only with tx_gain); the gain
%                     is interpolated linearly and held at the table's ends
%       rx_gain, rx_elevation   the same for the receiving antenna
%       bandwidth     receiver bandwidth, Hz, 0.01 to 1e6 (default 3000)
%       noise         man-made noise environment: 'city', 'residential'
%                     (default), 'rural' or 'quiet rural'
%       required_snr  SNR (dB) that the LUF and the reliability ask for
%                     (default 10)
%       max_hops      largest hop count, 1 to 10 (default 6)
%       threads       threads, 0 = RADIOPROP_THREADS when set, else every
%                     core (default 0)
%       foF2_maps, field, year, profile   the ionospheric model's options,
%                     read and checked as plasma reads them ('ursi' or
%                     'ccir'; 'dipole' or 'igrf'; a decimal year from 1900
%                     to 2030, given with field 'igrf' and only with it;
%                     'text' or 'consistent')
%       path          'short' (default) or 'long': the long way round the
%                     great circle (2 pi R minus the distance; the
%                     long-path field alone)
%       geometry      'rays' (default) or 'method': the method's own
%                     straight-line geometry (mirror heights, virtual slant
%                     ranges, basic MUFs and E screening from the maps)
%                     in place of the rays
%
%   The defaults (rays; the model's default 'ursi' maps, dipole field and
%   'text' profile) were measured against the measured field strengths of
%   the CCIR data bank, beside 'ccir' maps with the IGRF of the record's
%   year and the 'consistent' profile, and beside the method's geometry: on
%   596 hours up to 7000 km the rms of predicted minus measured is 8.9 dB
%   with the defaults, 9.1 dB with those model options and 8.7 dB with the
%   method's geometry, differences inside the sample's own spread (+-0.5
%   dB). No choice measured was better than the defaults; docs/hf_accuracy.md
%   has the figures.
%
%   Output: a struct with fields
%     distance      great-circle distance, km
%     frequency     the frequencies, MHz (column)
%     field         median field strength, dB(1 uV/m), power sum of the modes
%                   (NaN where no mode exists)
%     power         median received power, dBW
%     snr           median signal-to-noise ratio in the bandwidth, dB
%     noise_atmospheric, noise_man_made, noise_galactic   noise factors, dB
%                   above kT0b
%     noise_total   power sum of the three, dB above kT0b (the SNR's noise)
%     noise_power   that noise in the bandwidth, dBW
%     muf           highest MUF of any layer and hop count, MHz
%     luf           lowest listed frequency up to the MUF whose SNR reaches
%                   required_snr, MHz (NaN if none): never above muf.
%                   Above-MUF modes add to the SNR of a frequency below the
%                   MUF; a frequency above it, which above-MUF modes alone
%                   carry, is never the LUF
%     field_upper, field_lower   field strength exceeded on 10 % and on 90 %
%                   of the days and hours of the month, dB(1 uV/m): the median
%                   with the day-to-day spread (by f / basic_muf) and the
%                   spread within the hour
%     snr_upper, snr_lower       the same for the SNR, with the spread of the
%                   summed noise
%     probability   fraction of the days on which a mode's MUF exceeds f (0
%                   to 1), from the decile factors of the MUF (foF2 decile
%                   tables at the midpoint for the F modes, 0.95 and 1.05
%                   for the E modes); the largest over the modes' MUFs,
%                   a mode whose ray lands at f counting its MUF as at least f
%     reliability   basic circuit reliability, %: the days on which the SNR
%                   reaches required_snr
%     basic_muf     the path's MUF that the spreads scale by: the larger of
%                   the lowest-order E and F modes' (from 7000 to 9000 km
%                   the method's lowest-order F2 MUF at the two control
%                   points d0/2 from the ends, each with its own dmax; the
%                   long path's own from 9000 km), MHz
%     muf_f, muf_e  MUF of the F and E modes per hop count 1..max_hops, MHz
%                   (NaN where no ray of that layer and hop count lands; the
%                   F MUFs with the extraordinary wave's term)
%     muf_f_elevation, muf_f_group, muf_e_elevation, muf_e_group
%                   launch elevation (degrees) and group path (km) per hop
%                   count of the ray at the traced MUF, where the low and
%                   the high ray meet (for F the ordinary ray, at the MUF
%                   before the extraordinary term); NaN where no MUF is
%                   traced (geometry 'method', or from 9000 km)
%     muf_f_lower_bound, muf_e_lower_bound
%                   1 where the search's highest probe frequency still has
%                   the mode: the MUF lies above the value given
%     modes         struct array, by frequency, layer (E first) and hops:
%       frequency, hops, layer ('E' or 'F'), above_muf (1: no ray, the
%       method's above-MUF mode; a mode without a ray below the MUF has 0
%       and a NaN apex), launch_elevation, arrival_elevation
%       (degrees), group_path (km; the virtual slant range without a ray),
%       apex (km, NaN without a ray), crossings (2*hops x 2 [lat lon] where
%       the ray crosses 90 km), muf (MHz), loss_free_space,
%       loss_absorption, loss_above_muf, loss_ground, loss_auroral,
%       loss_other, basic_loss (dB), field (dB(1 uV/m)), power (dBW),
%       probability (fraction of the days on which the mode's MUF exceeds
%       its frequency, with its layer's decile factors; NaN where the mode
%       has no MUF)
%
%   Example: 14 MHz from Moscow to Birmingham at 18 UT in May, 100 W:
%     p = hf_predict([55.75 37.58], [52.49 -1.89], 5, 18, 10, 14, ...
%                    struct('power', -10, 'bandwidth', 3000));
%     [p.field p.snr]
%
%   Errors name the input and its limit; Ctrl-C stops the call.
%
%   See also PELLAC_LINK, PLASMA.
