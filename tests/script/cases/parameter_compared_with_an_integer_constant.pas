program p;
{ A parameter compared with an integer constant: each of the six
  comparisons below, at and above the constant, for 32-bit and 64-bit
  integers, floats within the comparison's tolerance of the constant and
  beyond it, an empty argument, and a negative constant }

function Rel(n: Integer): string;
begin
  Result := '';
  if n < 2 then Result := Result + '<';
  if n <= 2 then Result := Result + 'L';
  if n = 2 then Result := Result + '=';
  if n <> 2 then Result := Result + '#';
  if n >= 2 then Result := Result + 'G';
  if n > 2 then Result := Result + '>';
end;

function Neg(n: Integer): string;
begin
  if n >= -3 then Result := 'in'
  else Result := 'out';
end;

var e: Integer;
begin
  Print(Rel(1));
  Print(Rel(2));
  Print(Rel(3));
  Print(Rel(-2147483647));
  Print(Rel(2147483647));
  Print(Rel(3000000000));
  Print(Rel(1.99995));
  Print(Rel(2.00005));
  Print(Rel(1.5));
  Print(Rel(2.5));
  Print(Rel(e));
  Print(Neg(-3));
  Print(Neg(-4));
  Print(Neg(0));
end.
