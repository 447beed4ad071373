function test_hf_predict()
  % hf_predict: the form of its result, its physics at a glance, the options
  % and every bad input.
  tx = [55.75 37.58]; rx = [52.4862 -1.8904];
  f = [7 10 14 21];
  p = hf_predict(tx, rx, 5, 18, 10, f, struct('power', -10, 'bandwidth', 1, 'threads', 4));
  assert(abs(p.distance - 2562.1) < 0.5);
  assert(isequal(p.frequency, f(:)));
  assert(all(isfinite(p.field)) && all(isfinite(p.snr)));
  assert(max(abs(p.snr - (p.power - p.noise_power))) < 1e-9);
  % The noise: man-made residential 72.5 - 27.7 log f; galactic 52 - 23 log f.
  assert(max(abs(p.noise_man_made - (72.5 - 27.7 * log10(f(:))))) < 1e-9);
  assert(max(abs(p.noise_galactic - (52 - 23 * log10(f(:))))) < 1e-9);
  assert(isequal(size(p.muf_f), [6 1]) && isequal(size(p.muf_e), [6 1]));
  assert(p.muf == max([p.muf_f; p.muf_e]));
  % Beside each traced MUF the ray there; none where no MUF is traced.
  for layer = {'muf_f', 'muf_e'}
    v = p.(layer{1});
    e = p.([layer{1} '_elevation']); gp = p.([layer{1} '_group']); lb = p.([layer{1} '_lower_bound']);
    assert(isequal(size(e), [6 1]) && isequal(size(gp), [6 1]) && isequal(size(lb), [6 1]));
    assert(isequal(isnan(v), isnan(e), isnan(gp)) && all(gp(~isnan(v)) > p.distance) && all(lb == 0));
  end
  % Modes: rays carry no above-MUF loss, nor do the modes without a ray
  % below the MUF (the extraordinary wave's); the field is the power sum.
  m = p.modes;
  assert(all(ismember({m.layer}, {'E', 'F'})));
  above = logical([m.above_muf]);
  assert(all([m(~above).loss_above_muf] == 0) && all([m(above).loss_above_muf] > 0));
  rays = m(isfinite([m.apex]));
  assert(~isempty(rays) && ~any([rays.above_muf]));
  for k = 1:numel(rays)
    assert(isequal(size(rays(k).crossings), [2 * rays(k).hops 2]));
    lfs = 32.45 + 20 * log10(rays(k).frequency) + 20 * log10(rays(k).group_path);
    assert(abs(rays(k).loss_free_space - lfs) < 1e-9);
  end
  for i = 1:numel(f)
    here = m([m.frequency] == f(i));
    assert(abs(10 * log10(sum(10 .^ ([here.field] / 10))) - p.field(i)) < 1e-9);
  end
  % LUF: the lowest listed frequency up to the MUF reaching the required SNR.
  q = hf_predict(tx, rx, 5, 18, 10, f, struct('power', -10, 'bandwidth', 1, 'required_snr', 30, 'geometry', 'method'));
  assert(all(isnan([q.muf_f_elevation; q.muf_e_group])));
  ok = f(q.snr >= 30 & f(:) <= q.muf);
  if isempty(ok), assert(isnan(q.luf)); else, assert(q.luf == ok(1)); end
  % Power and gains shift the field and the power.
  r = hf_predict(tx, rx, 5, 18, 10, f, struct('power', -7, 'bandwidth', 1, 'required_snr', 30, ...
                 'geometry', 'method', 'tx_gain', [2 2], 'tx_elevation', [0 90], 'rx_gain', -1));
  assert(max(abs(r.field - q.field - 5)) < 1e-9 && max(abs(r.power - q.power - 4)) < 1e-9);

  % The spread about the medians: deciles either side, the probability of
  % support falling with frequency, the reliability of the required SNR.
  s = hf_predict(tx, rx, 5, 18, 10, 2:30, struct('geometry', 'method', 'power', -10));
  assert(all(s.field_upper > s.field & s.field_lower < s.field & s.snr_upper > s.snr & s.snr_lower < s.snr));
  assert(all(diff(s.probability) <= 0) && s.probability(1) == 1 && s.probability(end) == 0);
  assert(all(s.reliability >= 0 & s.reliability <= 100) && isfinite(s.basic_muf));
  % Each mode's own probability, at most the frequency's (the largest over the MUFs).
  mp = [s.modes.probability];
  assert(all(mp >= 0 & mp <= 1));
  for k = 1:numel(s.modes)
    assert(mp(k) <= s.probability(s.frequency == s.modes(k).frequency) + 1e-12);
  end
  h = hf_predict(tx, rx, 5, 18, 10, 15, struct('geometry', 'method', 'power', -10, 'required_snr', s.snr(14)));
  assert(abs(h.reliability - 50) < 1e-9);

  % Beyond 9000 km the long-path field alone: a field at every frequency, no
  % modes; between 7000 and 9000 km modes and the blended field.
  far = hf_predict([-33.87 151.17], rx, 5, 11, 10, f, struct('geometry', 'method'));
  assert(far.distance > 17000 && all(isfinite(far.field)) && isempty(far.modes) && isfinite(far.muf));
  round = hf_predict([-33.87 151.17], rx, 5, 11, 10, f, struct('geometry', 'method', 'path', 'long'));
  assert(abs(round.distance + far.distance - 2 * pi * 6371.009) < 1e-6 && isempty(round.modes));
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('path', 'other')), "~opts.path must be one of 'short', 'long'");
  mid = hf_predict([10.48 -66.9], rx, 5, 11, 10, f, struct('geometry', 'method'));
  assert(mid.distance > 7000 && all(isfinite(mid.field)) && ~isempty(mid.modes));

  % 1 m from the pole the longitude names only the bearing's meridian: one
  % link down meridian 0 (rays), and one receiver either side of the date line.
  a = hf_predict([89.99999 0], [81.0064 0], 3, 12, 80, [5 10 15]);
  b = hf_predict([89.99999 123], [81.0064 0], 3, 12, 80, [5 10 15]);
  assert(max(abs(a.field - b.field)) < 0.05 && abs(a.muf - b.muf) < 0.05);
  method = struct('geometry', 'method');
  a = hf_predict([-60 175], [-50 -170], 7, 3, 50, [5 10 15], method);
  b = hf_predict([-60 175], [-50 190], 7, 3, 50, [5 10 15], method);
  assert(max(abs(a.snr - b.snr)) < 1e-6);

  expect_error(@() hf_predict(tx, rx, 5, 18, 10), '~6 or 7 inputs required.');
  expect_error(@() hf_predict(tx, rx, 5.5, 18, 10, f), '~input 3 (month) must be a whole number in 1..12');
  expect_error(@() hf_predict([1 2 3], rx, 5, 18, 10, f), '~input 1 (tx) must be [latitude longitude] in degrees');
  expect_error(@() hf_predict(tx, rx, 5, 25, 10, f), '~hour must lie in [0, 24]');
  expect_error(@() hf_predict(tx, rx, 5, 18, -1, f), '~ssn must lie in [0, 200]');
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, []), '~f must hold at least one frequency');
  % One frequency range for the rays and the method.
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, [10 -1]), '~f must lie in [1, 100] MHz');
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, 0.5), '~f must lie in [1, 100] MHz');
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, 1e-6, method), '~f must lie in [1, 100] MHz');
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, 4.9e-324, method), '~f must lie in [1, 100] MHz');
  edges = hf_predict(tx, rx, 5, 18, 10, [1 100], struct('geometry', 'method', 'power', 40, 'bandwidth', 0.01, ...
                     'tx_gain', 40, 'rx_gain', -100));
  assert(~any(isinf([edges.field; edges.snr])));
  % Powers, gains and bandwidths that no transmitter or receiver has.
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('power', 1e308)), ...
               '~opts.power must lie in [-90, 40] dB(1 kW), 1 uW to 10 MW');
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('tx_gain', 41)), '~opts.tx_gain must lie in [-100, 40] dBi');
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('bandwidth', 4.9e-324)), ...
               '~opts.bandwidth must lie in [0.01, 1000000] Hz');
  % Options that would be taken and ignored.
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('year', NaN)), ...
               "~opts.year is used only with opts.field 'igrf'");
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('tx_elevation', [0 20])), ...
               '~opts.tx_elevation is used only with opts.tx_gain');
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('tx_gain', [0 1], 'tx_elevation', [0 95])), ...
               '~opts.tx_elevation must lie in [0, 90] degrees');
  expect_error(@() hf_predict(tx, tx, 5, 18, 10, f), '~at least 10 km apart');
  expect_error(@() hf_predict(tx, [-tx(1) tx(2) - 180], 5, 18, 10, f), '~at least 10 km from each other''s antipode');
  expect_error(@() hf_predict([91 0], rx, 5, 18, 10, f), '~tx latitude must lie in [-90, 90]');
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('noise', 'urban')), ...
               "~opts.noise must be one of 'city', 'residential', 'rural', 'quiet rural'");
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('geometry', 'flat')), "~opts.geometry must be one of");
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('max_hops', 11)), '~opts.max_hops');
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('bandwidth', 0)), '~opts.bandwidth must lie in [0.01, 1000000] Hz');
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('tx_gain', [1 2])), ...
               '~opts.tx_gain: a gain table needs one elevation per gain');
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('rx_gain', [1 2], 'rx_elevation', [5 1])), ...
               '~opts.rx_elevation must increase');
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('powr', 1)), "~unknown field 'powr'");
  expect_error(@() hf_predict(tx, rx, 5, 18, 10, f, struct('power', NaN)), '~opts.power must be finite');
end
