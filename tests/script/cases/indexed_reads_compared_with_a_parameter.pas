program p;
{ An indexed property read in a loop whose bounds are parameters and
  compared with a parameter, on either side: numbers within the
  tolerance, a text that reads as a number, no pass at all, and a
  comparison that fails named at its own instruction }
function CountAbove(lo, hi, limit: Variant): Integer;
var i: Integer;
begin
  Result := 0;
  for i := lo to hi do if Cells[i] > limit then Result := Result + 1;
end;
function CountBelow(lo, hi, limit: Variant): Integer;
var i: Integer;
begin
  Result := 0;
  for i := hi downto lo do if limit > Cells[i] then Result := Result + 1;
end;
function AboveText: Integer;
begin
  Result := CountAbove(0, 4, 'abc');
end;
function BelowText: Integer;
begin
  Result := CountBelow(0, 4, 'abc');
end;
var n: Integer;
begin
  for n := 0 to 4 do Cells[n] := n * 10;
  Print(CountAbove(0, 4, 15));
  Print(CountAbove(1, 3, 20));
  Print(CountAbove(3, 1, 0));
  Print(CountAbove(0, 4, 19.99999));
  Print(CountBelow(0, 4, 25));
  Print(CountBelow(2, 2, 20));
  Print(CountBelow(0, 4, '25'));
  CallCatch('AboveText');
  CallCatch('BelowText');
end.
