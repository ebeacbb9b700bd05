program p;
{ p + k and p - k of a parameter and a constant, and x := a + b and
  x := a - b of two values on the stack: a result past 32 bits goes on as a
  64-bit integer, a target that held a text takes the number, and operands
  of other types take the general way, to its errors }
var x, y: Integer;

function Next(n: Integer): Integer;
begin
  Result := n + 1;
end;

function Before(n: Integer): Integer;
begin
  Result := n - 1;
end;

function Same(n: Integer): Integer;
begin
  Result := n;
end;

begin
  Print(Next(2147483647));
  Print(TypeOf(Next(2147483647)));
  Print(Before(-2147483647 - 1));
  Print(TypeOf(Before(-2147483647 - 1)));
  Print(Next(5));
  Print(TypeOf(Next(5)));
  Print(Before(-5));
  Print(Next('5'));
  Print(Next(2.5));
  Print(Before(5000000000));
  Print(TypeOf(Before(5000000000)));
  x := Same(2147483647) + Same(1);
  Print(x);
  Print(TypeOf(x));
  x := Same(-2147483647 - 1) - Same(1);
  Print(x);
  Print(TypeOf(x));
  x := Same(-2147483647 - 1) + Same(2147483647);
  Print(x);
  Print(TypeOf(x));
  x := Same(7) - Same(9);
  Print(x);
  x := 'text';
  x := Same(2) + Same(3);
  Print(x);
  Print(TypeOf(x));
  y := Same(7);
  y := y - Same(9);
  Print(y);
  x := Same('ab') + Same('cd');
  Print(x);
  x := Same(1.5) + Same(2);
  Print(x);
  x := Same(5000000000) - Same(1);
  Print(x);
  Print(TypeOf(x));
  x := Same('a') - Same(1);
  Print(x);
end.
